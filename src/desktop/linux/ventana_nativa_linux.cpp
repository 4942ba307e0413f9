/*
 * Does nothing on Linux: both calls ignore their arguments, and poner_iconos reports false.
 */
#include "desktop/ventana_nativa.hpp"

namespace ventana_nativa {

void fijar_identidad(const std::string&) {}

bool poner_iconos(std::uintptr_t, const std::filesystem::path&) {
    return false;
}

}  // namespace ventana_nativa
