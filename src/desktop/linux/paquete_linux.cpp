// Linux builds have no package identity: the engine uses the scheduler (or, without a user
// systemd, the resident engine; see tarea::disponible).
#include "desktop/paquete.hpp"

namespace paquete {

bool EMPAQUETADA() {
    return false;
}

std::optional<std::string> nombre_completo() {
    return std::nullopt;
}

}  // namespace paquete
