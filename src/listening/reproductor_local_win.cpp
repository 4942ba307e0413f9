// The system media session is not listened to yet: the timer's passes are all there is.
#include <stdexcept>

#include "listening/reproductor_local.hpp"

namespace reproductor_local {

std::optional<std::string> escuchar(const Paso&, const Avisar&, const Reloj&) {
    return std::string("no disponible en este sistema");
}

std::optional<datos::Sonando> sonando(const Avisar&) {
    throw std::runtime_error("el reproductor del equipo no esta disponible en este sistema");
}

}  // namespace reproductor_local
