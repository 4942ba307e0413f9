// Whether the graphical session that an environment names can still be reached: its display
// (X11 or Wayland socket) and its session bus, asked by connecting to their sockets. The engine
// uses it before a pass (is there a desktop to set a wallpaper on?) and to notice that the session
// it was started in has ended.
#pragma once

#include <optional>
#include <string>

#include "desktop/linux/sesion.hpp"

namespace alcance {

// Whether a Unix stream socket accepts connections: `direccion` is a file path, or an abstract
// name when `abstracta`. A listener too busy to take one more counts as there.
bool escucha(const std::string& direccion, bool abstracta);

// A local X display (":N", ":N.S", "unix:N"): whether its server answers. Nothing for a display
// on another host or a value that names no display, which cannot be asked cheaply.
std::optional<bool> pantalla_x(const std::string& display);

// A session bus address (";"-separated, values %-escaped): whether one of its Unix sockets
// answers. Nothing when it names no Unix socket (another transport).
std::optional<bool> bus(const std::string& direccion);

// Whether the environment names a graphical session at all (a display or sway's socket).
bool hay_sesion(const sesion::Entorno& e);

// What of the session named by `e` no longer answers ("la pantalla DISPLAY=:5 ya no responde",
// the Wayland socket, the bus); nothing while all it names still answers, or when it names none.
std::optional<std::string> terminada(const sesion::Entorno& e);

// Why a pass cannot reach the desktop of type `t`: no session at all, its display gone, or no
// session bus for the desktops set through one (GNOME, Cinnamon, Plasma, XFCE): without the bus
// named in DBUS_SESSION_BUS_ADDRESS, the one in the runtime folder. Nothing when it can.
std::optional<std::string> inalcanzable(sesion::Tipo t, const sesion::Entorno& e);

}  // namespace alcance
