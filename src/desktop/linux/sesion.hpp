// Which desktop the user is running, read from the session's environment, decides how the
// wallpaper is set.
#pragma once

#include <optional>
#include <string>

namespace sesion {

enum class Tipo {
    gnome,     // GNOME, Budgie, Unity, Pantheon: org.gnome.desktop.background
    cinnamon,  // org.cinnamon.desktop.background
    kde,       // Plasma, through plasmashell's scripting interface
    xfce,      // xfdesktop, through xfconf
    sway,      // sway and wlroots compositors speaking its IPC
    x11,       // any other X11 session: feh on the root window, one image per RandR monitor
    ninguno,   // nothing we know how to drive
};

struct Entorno {
    std::optional<std::string> xdg_current_desktop;  // XDG_CURRENT_DESKTOP
    std::optional<std::string> desktop_session;      // DESKTOP_SESSION
    std::optional<std::string> wayland_display;      // WAYLAND_DISPLAY
    std::optional<std::string> swaysock;             // SWAYSOCK
    std::optional<std::string> display;              // DISPLAY
    std::optional<std::string> bus = {};             // DBUS_SESSION_BUS_ADDRESS
    std::optional<std::string> runtime = {};         // XDG_RUNTIME_DIR
};

// The process's own environment.
Entorno leer_entorno();

// The same variables from another process's environment ("NAME=value" texts separated by NUL, as
// /proc/<pid>/environ holds them); empty values count as unset.
Entorno de_environ(const std::string& crudo);

// Pure: XDG_CURRENT_DESKTOP first (a colon-separated list, any case), then DESKTOP_SESSION, then
// SWAYSOCK; a plain X11 session (DISPLAY without WAYLAND_DISPLAY) falls back to feh.
Tipo elegir(const Entorno& e);

// Short name for messages ("GNOME", "KDE Plasma", ...).
const char* nombre(Tipo t);

}  // namespace sesion
