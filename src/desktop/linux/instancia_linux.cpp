// The single window on Linux: flock on "Fondalia_unica.lock" in the runtime folder (the kernel
// drops it with the process) and a Unix socket "Fondalia_unica.sock" beside it. The lock decides
// who owns the socket, so a socket file left by a crashed window is simply replaced, and the
// window puts its socket back when something removes it. The folder is the user's own, checked
// for owner and mode (XDG_RUNTIME_DIR, else a private folder in /tmp, else one in the data
// folder when someone else took the /tmp name first), and the listener also checks each peer's
// user before it obeys.
#include "desktop/instancia.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "foundation/rutas.hpp"

namespace instancia {

namespace fs = std::filesystem;

namespace {

constexpr const char* PEDIDO = "frente\n";

struct Estado {
    std::mutex cerrojo;
    std::function<void()> mostrar;
    int pendientes = 0;  // requests that came before a handler
};

Estado& estado() {
    static Estado* e = new Estado;  // never destroyed: the listener may outlive static teardown
    return *e;
}

bool propia(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// A folder only this user can enter: $XDG_RUNTIME_DIR when it is one, else /tmp/fondalia-<uid>
// created 0700, else (someone else made that name first, or it is open to others) the folder
// ".instancia" in the data folder, created 0700. Every start of this user finds the same one.
std::optional<fs::path> carpeta() {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/' && propia(r))
        return fs::path(r);
    const fs::path p = fs::path("/tmp") / ("fondalia-" + std::to_string(::geteuid()));
    ::mkdir(p.c_str(), 0700);
    if (propia(p)) return p;
    try {
        const fs::path d = rutas::DATOS() / ".instancia";
        ::mkdir(d.c_str(), 0700);
        if (propia(d)) return d;
    } catch (...) {
    }
    return std::nullopt;
}

bool direccion(const fs::path& ruta, sockaddr_un& dir) {
    std::memset(&dir, 0, sizeof dir);
    dir.sun_family = AF_UNIX;
    const std::string s = ruta.string();
    if (s.size() >= sizeof dir.sun_path) return false;
    std::memcpy(dir.sun_path, s.c_str(), s.size());
    return true;
}

void avisar() {
    std::function<void()> mostrar;
    {
        std::lock_guard<std::mutex> l(estado().cerrojo);
        if (!estado().mostrar) {
            ++estado().pendientes;
            return;
        }
        mostrar = estado().mostrar;
    }
    mostrar();
}

// A listening socket bound at `ruta`, and the identity of the file it made; -1 when it cannot.
int enchufar(const fs::path& ruta, ino_t& nodo) {
    sockaddr_un d{};
    if (!direccion(ruta, d)) return -1;
    ::unlink(ruta.c_str());  // ours: whatever is there was left by a window that ended
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    struct stat st {};
    if (::bind(s, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0 || ::listen(s, 4) != 0 ||
        ::lstat(ruta.c_str(), &st) != 0) {
        ::close(s);
        return -1;
    }
    nodo = st.st_ino;
    return s;
}

// Answers each connection from this user that says PEDIDO. A peer that says nothing is dropped
// after a second, so it cannot hold the listener. Every few seconds without a request, the
// socket file is checked: removed or replaced (a cleaner of old files, a user), it is made anew,
// since the lock says it is ours.
void escuchar(int servidor, fs::path ruta, ino_t nodo) {
    while (true) {
        pollfd p{servidor, POLLIN, 0};
        const int listo = ::poll(&p, 1, 3000);
        if (listo == 0) {
            struct stat st {};
            if (::lstat(ruta.c_str(), &st) != 0 || st.st_ino != nodo || !S_ISSOCK(st.st_mode)) {
                ino_t nuevo = 0;
                if (const int s = enchufar(ruta, nuevo); s >= 0) {
                    ::close(servidor);
                    servidor = s;
                    nodo = nuevo;
                }
            }
            continue;
        }
        if (listo < 0 && errno != EINTR) return;
        if (listo < 0) continue;
        const int c = ::accept4(servidor, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        ucred quien{};
        socklen_t largo = sizeof quien;
        const bool mio = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &quien, &largo) == 0 &&
                         quien.uid == ::geteuid();
        timeval espera{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
        char buf[16] = {};
        size_t leidos = 0;
        while (mio && leidos < std::strlen(PEDIDO)) {
            const ssize_t n = ::read(c, buf + leidos, std::strlen(PEDIDO) - leidos);
            if (n <= 0) break;
            leidos += static_cast<size_t>(n);
        }
        ::close(c);
        if (mio && leidos == std::strlen(PEDIDO) && std::memcmp(buf, PEDIDO, leidos) == 0) avisar();
    }
}

}  // namespace

Reserva reservar() {
    const auto dir = carpeta();
    if (!dir) return Reserva::sin_carpeta;
    const fs::path candado = *dir / (std::string(NOMBRE) + ".lock");
    const int fd = ::open(candado.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Reserva::sin_carpeta;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool otro = errno == EWOULDBLOCK;
        ::close(fd);
        return otro ? Reserva::de_otra : Reserva::sin_carpeta;
    }
    // Held until the process ends: the descriptor is never closed.
    const fs::path enchufe = *dir / (std::string(NOMBRE) + ".sock");
    ino_t nodo = 0;
    // Without its socket the window still holds the lock; the listener retries the socket.
    std::thread(escuchar, enchufar(enchufe, nodo), enchufe, nodo).detach();
    return Reserva::propia;
}

bool traer_al_frente(const std::string&) {
    const auto dir = carpeta();
    if (!dir) return false;
    sockaddr_un d{};
    if (!direccion(*dir / (std::string(NOMBRE) + ".sock"), d)) return false;
    // The open window may be between taking its lock and listening: try for a few seconds.
    for (int intento = 0; intento < 50; ++intento) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        if (::connect(s, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0) {
            const bool bien = ::send(s, PEDIDO, std::strlen(PEDIDO), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(std::strlen(PEDIDO));
            ::close(s);
            return bien;
        }
        ::close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void al_pedir_frente(std::function<void()> mostrar) {
    int pendientes = 0;
    {
        std::lock_guard<std::mutex> l(estado().cerrojo);
        estado().mostrar = mostrar;
        pendientes = std::exchange(estado().pendientes, 0);
    }
    if (mostrar && pendientes > 0) mostrar();
}

}  // namespace instancia
