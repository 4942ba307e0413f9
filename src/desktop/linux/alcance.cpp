/*
 * Decides whether a graphical session can still be reached by trying to connect to the Unix
 * sockets of its display, compositor and bus. Addresses are first turned into socket names, and
 * one non-blocking probe then answers for each. Answers have three states: true for a listener,
 * false for none, and empty when the address cannot be judged from here. Only a definite false
 * counts as an ended session, so callers compare with false instead of negating the optional. The
 * final checks return a reason as text, or nothing when no obstacle was found.
 */
#include "desktop/linux/alcance.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "foundation/texto.hpp"

namespace alcance {

namespace {

// Empty pieces in the middle are kept but a trailing one is not: "a;;b;" gives "a", "" and "b",
// and an empty text gives no pieces.
std::vector<std::string> partir(const std::string& texto, char separador) {
    std::vector<std::string> r;
    std::istringstream s(texto);
    for (std::string parte; std::getline(s, parte, separador);) r.push_back(parte);
    return r;
}

// The Wayland socket: WAYLAND_DISPLAY is a name in the runtime folder, or an absolute path.
std::optional<bool> wayland(const std::string& nombre, const std::optional<std::string>& runtime) {
    if (!nombre.empty() && nombre[0] == '/') return escucha(nombre, false);
    // A relative name cannot be located without the runtime folder, so the answer is unknown, not
    // ended.
    if (!runtime || runtime->empty()) return std::nullopt;
    return escucha((std::filesystem::path(*runtime) / nombre).string(), false);
}

// The session's bus as its clients find it: the address in the environment, else the runtime
// folder's "bus". Nothing when neither can be asked.
std::optional<bool> bus_de(const sesion::Entorno& e) {
    if (e.bus) return bus(*e.bus);
    if (!e.runtime || e.runtime->empty()) return false;
    return escucha((std::filesystem::path(*e.runtime) / "bus").string(), false);
}

}  // namespace

bool escucha(const std::string& direccion, bool abstracta) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, already there from the zeroed struct, so the text
    // is copied one place later.
    const std::size_t desde = abstracta ? 1 : 0;
    // The strict limit leaves room for the terminator: with Linux's 108-byte sun_path, a file path
    // may have 107 bytes and an abstract name 106.
    if (direccion.empty() || direccion.size() + desde >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + desde, direccion.data(), direccion.size());
    // A path's length counts its terminator; an abstract name's must not, because every byte
    // counted becomes part of the name.
    const auto largo = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + desde +
                                              direccion.size() + (abstracta ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;  // cannot ask: not a sign that the session ended
    const int r = connect(fd, reinterpret_cast<const sockaddr*>(&a), largo);
    // Saved before close, which may overwrite errno.
    const int e = errno;
    close(fd);
    // EAGAIN means the listener's queue is full, so somebody is still there; a refused connection
    // or a missing file gives false.
    return r == 0 || e == EAGAIN || e == EINPROGRESS;
}

// ":1.0" drops the screen number and probes X1, while "localhost:10.0" names a host and stays
// unknown.
std::optional<bool> pantalla_x(const std::string& display) {
    const auto dos_puntos = display.rfind(':');
    if (dos_puntos == std::string::npos) return std::nullopt;
    const std::string anfitrion = display.substr(0, dos_puntos);
    if (!anfitrion.empty() && anfitrion != "unix") return std::nullopt;
    std::string numero = display.substr(dos_puntos + 1);
    numero = numero.substr(0, numero.find('.'));
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::string socket = "/tmp/.X11-unix/X" + numero;
    return escucha(socket, false) || escucha(socket, true);
}

std::optional<bool> bus(const std::string& direccion) {
    bool alguno_unix = false;
    for (const auto& entrada : partir(direccion, ';')) {
        const auto dos_puntos = entrada.find(':');
        if (dos_puntos == std::string::npos) continue;
        // A transport that cannot be probed makes the whole answer unknown, unless an earlier
        // entry already answered.
        if (entrada.substr(0, dos_puntos) != "unix") return std::nullopt;
        for (const auto& clave : partir(entrada.substr(dos_puntos + 1), ',')) {
            const auto igual = clave.find('=');
            if (igual == std::string::npos) continue;
            const std::string nombre = clave.substr(0, igual);
            // Unescaped only after splitting, so an escaped comma or semicolon in the value does
            // not cut it.
            const std::string valor = texto::sin_escapes(clave.substr(igual + 1));
            if (nombre != "path" && nombre != "abstract") continue;
            alguno_unix = true;
            if (escucha(valor, nombre == "abstract")) return true;
        }
    }
    if (!alguno_unix) return std::nullopt;
    return false;
}

bool hay_sesion(const sesion::Entorno& e) {
    return e.display || e.wayland_display || e.swaysock;
}

std::optional<std::string> terminada(const sesion::Entorno& e) {
    if (!hay_sesion(e)) return std::nullopt;
    const std::string ya_no = " ya no responde";
    if (e.wayland_display && wayland(*e.wayland_display, e.runtime) == false)
        return "la pantalla WAYLAND_DISPLAY=" + *e.wayland_display + ya_no;
    // With a Wayland display set, the X one is not consulted.
    if (e.display && !e.wayland_display && pantalla_x(*e.display) == false)
        return "la pantalla DISPLAY=" + *e.display + ya_no;
    if (e.swaysock && !escucha(*e.swaysock, false)) return "sway (SWAYSOCK)" + ya_no;
    if (e.bus && bus(*e.bus) == false) return "el bus de sesion" + ya_no;
    return std::nullopt;
}

std::optional<std::string> inalcanzable(sesion::Tipo t, const sesion::Entorno& e) {
    if (!hay_sesion(e)) return "no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY)";
    if (auto fin = terminada(e)) return *fin;
    const bool con_bus = t == sesion::Tipo::gnome || t == sesion::Tipo::cinnamon ||
                         t == sesion::Tipo::kde || t == sesion::Tipo::xfce;
    // terminada tests only a bus named in the environment; this also covers the runtime folder's
    // socket, for the desktops listed above.
    if (con_bus && bus_de(e) == false)
        return std::string("no hay bus de sesion (DBUS_SESSION_BUS_ADDRESS) para ") +
               sesion::nombre(t);
    return std::nullopt;
}

}  // namespace alcance
