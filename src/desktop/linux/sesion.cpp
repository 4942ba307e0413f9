/*
 * Works out which desktop a session runs from its environment variables. They are gathered into an
 * `Entorno`, either from this process or from another one's raw environment text, and `elegir`
 * decides from that alone, without reading the environment itself. Both ways of gathering treat an
 * empty variable as unset, so the choice only has to test whether a value is present.
 */
#include "desktop/linux/sesion.hpp"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

namespace sesion {

namespace {

std::optional<std::string> variable(const char* nombre) {
    const char* v = std::getenv(nombre);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string minusculas(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One desktop name (a piece of XDG_CURRENT_DESKTOP, or DESKTOP_SESSION), lower case.
std::optional<Tipo> de_nombre(const std::string& n) {
    // Names must match whole and already be in lower case; desktops derived from GNOME are grouped
    // under its type.
    if (n == "x-cinnamon" || n == "cinnamon") return Tipo::cinnamon;
    if (n == "gnome" || n == "gnome-classic" || n == "gnome-xorg" || n == "gnome-wayland" ||
        n == "ubuntu" || n == "ubuntu-wayland" || n == "unity" || n == "budgie" ||
        n == "budgie-desktop" || n == "pantheon" || n == "pop")
        return Tipo::gnome;
    if (n == "kde" || n == "plasma" || n == "plasmawayland" || n == "plasmax11") return Tipo::kde;
    if (n == "xfce" || n == "xfce4" || n == "xubuntu") return Tipo::xfce;
    if (n == "sway" || n == "swayfx") return Tipo::sway;
    return std::nullopt;
}

}  // namespace

Entorno leer_entorno() {
    // The values go in by position and are all optional texts, so two swapped lines would still
    // compile.
    return {variable("XDG_CURRENT_DESKTOP"),
            variable("DESKTOP_SESSION"),
            variable("WAYLAND_DISPLAY"),
            variable("SWAYSOCK"),
            variable("DISPLAY"),
            variable("DBUS_SESSION_BUS_ADDRESS"),
            variable("XDG_RUNTIME_DIR")};
}

Entorno de_environ(const std::string& crudo) {
    Entorno e;
    // Pairs each name with a pointer into `e`, so the loop below fills the fields directly.
    const std::pair<const char*, std::optional<std::string>*> campos[] = {
        {"XDG_CURRENT_DESKTOP", &e.xdg_current_desktop},
        {"DESKTOP_SESSION", &e.desktop_session},
        {"WAYLAND_DISPLAY", &e.wayland_display},
        {"SWAYSOCK", &e.swaysock},
        {"DISPLAY", &e.display},
        {"DBUS_SESSION_BUS_ADDRESS", &e.bus},
        {"XDG_RUNTIME_DIR", &e.runtime}};
    for (std::size_t i = 0; i < crudo.size();) {
        std::size_t fin = crudo.find('\0', i);
        if (fin == std::string::npos) fin = crudo.size();
        const std::string par = crudo.substr(i, fin - i);
        i = fin + 1;
        const auto igual = par.find('=');
        // Skips entries without "=" and those with nothing after it: in "DISPLAY=" the sign is at
        // 7 and the size is 8.
        if (igual == std::string::npos || igual + 1 == par.size()) continue;
        // A name that appears twice keeps its last value that is not empty.
        for (auto& [nombre, campo] : campos)
            if (par.compare(0, igual, nombre) == 0 && std::strlen(nombre) == igual)
                *campo = par.substr(igual + 1);
    }
    return e;
}

Tipo elegir(const Entorno& e) {
    if (e.xdg_current_desktop) {
        // The list names the desktop first and what it derives from after ("Budgie:GNOME").
        std::istringstream partes(minusculas(*e.xdg_current_desktop));
        // The first known piece wins: "Foo:KDE" passes over "foo" and gives kde. When none is
        // known, the search goes on with the next variable.
        for (std::string parte; std::getline(partes, parte, ':');)
            if (auto t = de_nombre(parte)) return *t;
    }
    if (e.desktop_session) {
        std::string s = minusculas(*e.desktop_session);
        // The value may be a path: "/usr/share/xsessions/plasma" is cut to "plasma".
        if (auto barra = s.rfind('/'); barra != std::string::npos) s = s.substr(barra + 1);
        if (auto t = de_nombre(s)) return *t;
    }
    // Sockets and displays are consulted only after the names, as they say less about the desktop.
    if (e.swaysock) return Tipo::sway;
    // A Wayland session often sets DISPLAY too, for Xwayland, so DISPLAY means X11 only when
    // WAYLAND_DISPLAY is absent.
    if (e.display && !e.wayland_display) return Tipo::x11;
    return Tipo::ninguno;
}

const char* nombre(Tipo t) {
    // With no default case, compilers can warn when a new `Tipo` is left out; `ninguno` falls to
    // the text at the end.
    switch (t) {
        case Tipo::gnome:
            return "GNOME";
        case Tipo::cinnamon:
            return "Cinnamon";
        case Tipo::kde:
            return "KDE Plasma";
        case Tipo::xfce:
            return "XFCE";
        case Tipo::sway:
            return "sway";
        case Tipo::x11:
            return "X11";
        case Tipo::ninguno:
            break;
    }
    return "desconocido";
}

}  // namespace sesion
