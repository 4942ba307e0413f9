#include "engine/nombre_de_tipo.hpp"

namespace now_playing {

std::string nombre_de_tipo(const std::type_info& tipo) {
    // MSVC's names are already readable ("class std::runtime_error").
    return tipo.name();
}

}  // namespace now_playing
