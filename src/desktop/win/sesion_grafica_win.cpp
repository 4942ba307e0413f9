// Windows ends a session's processes when the session ends: nothing to watch.
#include "desktop/sesion_grafica.hpp"

namespace sesion_grafica {

std::optional<std::string> ida() {
    return std::nullopt;
}

}  // namespace sesion_grafica
