// The listener's sockets on Windows: exclusive use of the address. There SO_REUSEADDR would let
// the bind succeed on a port that another program listens on (and steal its connections), so a
// busy port 8888 must fail here as it does on Linux. Handles are not inherited by the browser.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify::toma {

namespace {

void sin_bloqueo_ni_herencia(SOCKET s) {
    u_long si = 1;
    ::ioctlsocket(s, FIONBIO, &si);
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

Toma escuchar(int puerto) {
    static const bool iniciado = [] {
        WSADATA datos;
        return ::WSAStartup(MAKEWORD(2, 2), &datos) == 0;
    }();
    if (!iniciado) return NINGUNA;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NINGUNA;
    BOOL si = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&si), sizeof si);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(puerto));
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0) {
        ::closesocket(s);
        return NINGUNA;
    }
    sin_bloqueo_ni_herencia(s);
    return static_cast<Toma>(s);
}

Toma aceptar(Toma escucha) {
    SOCKET c = ::accept(static_cast<SOCKET>(escucha), nullptr, nullptr);
    if (c == INVALID_SOCKET) return NINGUNA;
    sin_bloqueo_ni_herencia(c);
    return static_cast<Toma>(c);
}

long leer(Toma t, char* destino, std::size_t largo) {
    int n = ::recv(static_cast<SOCKET>(t), destino, static_cast<int>(largo), 0);
    if (n == SOCKET_ERROR) return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : 0;
    return n;
}

void escribir(Toma t, const std::string& datos) {
    ::send(static_cast<SOCKET>(t), datos.data(), static_cast<int>(datos.size()), 0);
}

void cerrar(Toma t) {
    ::closesocket(static_cast<SOCKET>(t));
}

void esperar(const std::vector<Toma>& tomas, std::vector<bool>& listas, int ms) {
    std::vector<WSAPOLLFD> p(tomas.size());
    for (std::size_t i = 0; i < tomas.size(); ++i) {
        p[i].fd = static_cast<SOCKET>(tomas[i]);
        p[i].events = POLLRDNORM;
        p[i].revents = 0;
    }
    int n = ::WSAPoll(p.data(), static_cast<ULONG>(p.size()), ms);
    listas.assign(tomas.size(), false);
    if (n <= 0) return;
    for (std::size_t i = 0; i < tomas.size(); ++i) listas[i] = p[i].revents != 0;
}

void sin_volcados_de_memoria() {}

}  // namespace spotify::toma
