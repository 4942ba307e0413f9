/*
 * Unmangles a type's name through the compiler's C++ ABI library, falling back to the raw name
 * when that fails.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/nombre_de_tipo.hpp"

namespace now_playing {

std::string nombre_de_tipo(const std::type_info& tipo) {
    const char* crudo = tipo.name();
    int estado = 0;
    // `__cxa_demangle` allocates its result with malloc, so it is released with `std::free`.
    std::unique_ptr<char, void (*)(void*)> legible(
        abi::__cxa_demangle(crudo, nullptr, nullptr, &estado), std::free);
    return estado == 0 && legible ? legible.get() : crudo;
}

}  // namespace now_playing
