// Which backend a Linux session gets.
#include <gtest/gtest.h>

#include "desktop/linux/sesion.hpp"

namespace {

using sesion::Tipo;
using V = std::optional<std::string>;

// The environment values are positional, in the order listed beside the field, and {} stands for a
// variable with no value.
struct Caso {
    const char* caso;
    sesion::Entorno
        entorno;  // XDG_CURRENT_DESKTOP, DESKTOP_SESSION, WAYLAND_DISPLAY, SWAYSOCK, DISPLAY
    Tipo esperado;
};

class ElegirBackend : public ::testing::TestWithParam<Caso> {};

// The environment is passed in as a value, so no case has to change the variables of the test
// process.
TEST_P(ElegirBackend, FromTheSessionEnvironment) {
    EXPECT_EQ(sesion::elegir(GetParam().entorno), GetParam().esperado);
}

// Known desktop names decide first, in either letter case, also inside a list such as
// "ubuntu:GNOME" or a session path ending in plasma. Without one, a display alone means x11. An
// unknown Wayland session gets ninguno even with DISPLAY set to ":0", since that display does not
// make it an X11 session.
INSTANTIATE_TEST_SUITE_P(
    Casos, ElegirBackend,
    ::testing::Values(
        Caso{"gnome_wayland", {"GNOME", "gnome", "wayland-0", {}, ":0"}, Tipo::gnome},
        Caso{"ubuntu", {"ubuntu:GNOME", "ubuntu", {}, {}, ":0"}, Tipo::gnome},
        Caso{"budgie", {"Budgie:GNOME", "budgie-desktop", {}, {}, ":0"}, Tipo::gnome},
        Caso{"cinnamon_antes_que_gnome", {"X-Cinnamon", "cinnamon", {}, {}, ":0"}, Tipo::cinnamon},
        Caso{"kde", {"KDE", "plasmawayland", "wayland-0", {}, ":1"}, Tipo::kde},
        Caso{"xfce", {"XFCE", "xfce", {}, {}, ":0"}, Tipo::xfce},
        Caso{"sway_por_nombre", {"sway", {}, "wayland-1", {}, {}}, Tipo::sway},
        Caso{"sway_por_socket",
             {{}, {}, "wayland-1", "/run/user/1000/sway-ipc.sock", {}},
             Tipo::sway},
        Caso{"solo_sesion", {{}, "/usr/share/xsessions/plasma", {}, {}, ":0"}, Tipo::kde},
        Caso{"minusculas", {"xfce", {}, {}, {}, ":0"}, Tipo::xfce},
        Caso{"i3_es_x11", {"i3", "i3", {}, {}, ":0"}, Tipo::x11},
        Caso{"sin_nada_x11", {{}, {}, {}, {}, ":0"}, Tipo::x11},
        Caso{"wayland_desconocido", {"Hyprland", {}, "wayland-1", {}, ":0"}, Tipo::ninguno},
        Caso{"sin_pantalla", {{}, {}, {}, {}, {}}, Tipo::ninguno}),
    [](const auto& i) { return std::string(i.param.caso); });

}  // namespace
