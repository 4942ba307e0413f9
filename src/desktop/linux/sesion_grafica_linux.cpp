// The session named by the process's own environment, asked at its sockets.
#include "desktop/linux/alcance.hpp"
#include "desktop/sesion_grafica.hpp"

namespace sesion_grafica {

std::optional<std::string> ida() {
    const sesion::Entorno e = sesion::leer_entorno();
    if (!alcance::hay_sesion(e))
        return std::string("no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY)");
    return alcance::terminada(e);
}

}  // namespace sesion_grafica
