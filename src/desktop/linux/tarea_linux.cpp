// The schedule as a systemd user timer. The units are written atomically into the user's systemd
// folder and enabled through `systemctl --user`; a refused step takes back what the earlier steps
// did, so the next registration starts from a clean slate.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop/linux/proceso.hpp"
#include "desktop/linux/sesion.hpp"
#include "desktop/linux/unidades.hpp"
#include "desktop/linux/xdg.hpp"
#include "desktop/tarea.hpp"
#include "foundation/rutas.hpp"

namespace tarea {

namespace {

fs::path carpeta() {
    return xdg::config() / "systemd" / "user";
}

// Session variables a pass needs to reach the desktop. The user manager hands them to every unit
// it starts; GNOME, Plasma and Debian's X sessions import them at log-in themselves, the
// autostart entry below does it for the desktops that do not.
const char* const SESION[] = {
    "DISPLAY",         "WAYLAND_DISPLAY",  "XAUTHORITY", "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION", "XDG_SESSION_TYPE", "SWAYSOCK",   "DBUS_SESSION_BUS_ADDRESS"};

fs::path entrada_de_sesion() {
    return xdg::config() / "autostart" / "fondalia-sesion.desktop";
}

std::string texto_de_sesion() {
    std::string exec = "systemctl --user import-environment";
    for (const char* v : SESION) exec += std::string(" ") + v;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Fondalia (sesion)\n"
           "Comment=Da al motor de Fondalia la sesion grafica\n"
           "Exec=" +
           exec +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

proceso::Resultado systemctl(std::initializer_list<std::string> args) {
    proceso::Argumentos argv{"systemctl", "--user"};
    argv.insert(argv.end(), args);
    return proceso::ejecutar(argv, 60);
}

Resultado de(const proceso::Resultado& r) {
    return {r.estado, r.salida, r.error};
}

// Also the link that enabling left: without a user bus (ssh, su) nothing else takes it away.
void quitar_archivos() {
    std::error_code ec;
    fs::remove(carpeta() / "timers.target.wants" / unidades::TEMPORIZADOR, ec);
    fs::remove(carpeta() / unidades::TEMPORIZADOR, ec);
    fs::remove(carpeta() / unidades::SERVICIO, ec);
    fs::remove(carpeta() / unidades::ESCUCHA, ec);
    fs::remove(entrada_de_sesion(), ec);
}

std::optional<std::string> leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

bool disponible() {
    return systemctl({"show-environment"}).estado == 0;
}

Resultado registrar(const fs::path& programa) {
    try {
        xdg::escribir_atomico(carpeta() / unidades::SERVICIO, unidades::servicio(programa));
        xdg::escribir_atomico(carpeta() / unidades::TEMPORIZADOR, unidades::temporizador());
        xdg::escribir_atomico(carpeta() / unidades::ESCUCHA, unidades::escucha(programa));
    } catch (const std::exception& e) {
        quitar_archivos();
        return {1, "", e.what()};
    }
    // Only helps passes reach the session after the next log-in: its failure is no failure.
    try {
        xdg::escribir_atomico(entrada_de_sesion(), texto_de_sesion());
    } catch (const std::exception&) {
    }
    proceso::Argumentos importar{"systemctl", "--user", "import-environment"};
    for (const char* v : SESION)
        if (const char* valor = std::getenv(v); valor && *valor) importar.push_back(v);
    if (importar.size() > 3) proceso::ejecutar(importar, 60);

    proceso::Resultado r = systemctl({"daemon-reload"});
    if (r.estado == 0) r = systemctl({"enable", "--now", unidades::TEMPORIZADOR});
    if (r.estado != 0) {
        quitar_archivos();
        systemctl({"daemon-reload"});
        return de(r);
    }
    // A listener from an earlier registration may run another program: it starts again with
    // this one. Without it the timer's passes still do the work, so its failure is no failure.
    systemctl({"restart", unidades::ESCUCHA});
    return de(r);
}

bool activa() {
    std::error_code ec;
    if (!fs::exists(carpeta() / unidades::TEMPORIZADOR, ec)) return false;
    return systemctl({"is-enabled", "--quiet", unidades::TEMPORIZADOR}).estado == 0;
}

std::optional<std::string> comando() {
    std::error_code ec;
    if (!fs::exists(carpeta() / unidades::TEMPORIZADOR, ec)) return std::nullopt;
    auto texto = leer(carpeta() / unidades::SERVICIO);
    if (!texto) return std::nullopt;
    auto exec = unidades::exec_start(*texto);
    if (!exec) return std::string();
    return unidades::programa_de_exec(*exec).value_or("");
}

bool mismo_programa(const std::string& comando, const fs::path& programa) {
    auto absoluta = [](const fs::path& p) {
        std::error_code ec;
        fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
        return ec ? fs::absolute(p, ec).lexically_normal() : a;
    };
    return !comando.empty() && absoluta(fs::path(comando)) == absoluta(programa);
}

bool pasada_sin_sesion() {
    const char* marca = std::getenv("FONDALIA_TAREA");
    if (!marca || std::string(marca) != "1") return false;
    const auto e = sesion::leer_entorno();
    if (e.display || e.wayland_display || e.swaysock) return false;
    const fs::path propio = rutas::de_datos("poner_fondo");
    std::error_code ec;
    return !(fs::is_regular_file(propio, ec) && access(propio.c_str(), X_OK) == 0);
}

Resultado borrar() {
    std::error_code ec;
    const bool habia = fs::exists(carpeta() / unidades::TEMPORIZADOR, ec) ||
                       fs::exists(carpeta() / unidades::SERVICIO, ec);
    Resultado r;
    // Stopping the timer stops the listener, which is part of it.
    if (habia) r = de(systemctl({"disable", "--now", unidades::TEMPORIZADOR}));
    quitar_archivos();
    if (habia) systemctl({"daemon-reload"});
    return r;
}

}  // namespace tarea
