// The listener's sockets on Linux. The address may be reused once a previous listener is gone
// (TIME_WAIT), but a port that another socket is listening on still fails to bind. Sockets are
// closed on exec, so the browser started during the sign-in inherits none.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify::toma {

Toma escuchar(int puerto) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return NINGUNA;
    int si = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(puerto));
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0) {
        ::close(s);
        return NINGUNA;
    }
    return s;
}

Toma aceptar(Toma escucha) {
    int c = ::accept4(static_cast<int>(escucha), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return c < 0 ? NINGUNA : c;
}

long leer(Toma t, char* destino, std::size_t largo) {
    ssize_t n = ::recv(static_cast<int>(t), destino, largo, 0);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
    return static_cast<long>(n);
}

void escribir(Toma t, const std::string& datos) {
    ::send(static_cast<int>(t), datos.data(), datos.size(), MSG_NOSIGNAL);
}

void cerrar(Toma t) {
    ::close(static_cast<int>(t));
}

void esperar(const std::vector<Toma>& tomas, std::vector<bool>& listas, int ms) {
    std::vector<pollfd> p(tomas.size());
    for (std::size_t i = 0; i < tomas.size(); ++i) p[i] = {static_cast<int>(tomas[i]), POLLIN, 0};
    int n = ::poll(p.data(), p.size(), ms);
    listas.assign(tomas.size(), false);
    if (n <= 0) return;
    for (std::size_t i = 0; i < tomas.size(); ++i) listas[i] = p[i].revents != 0;
}

void sin_volcados_de_memoria() {
    const rlimit nada{0, 0};
    ::setrlimit(RLIMIT_CORE, &nada);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace spotify::toma
