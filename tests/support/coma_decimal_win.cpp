// Windows has the German locale built in.
#include <clocale>
#include <cstdio>
#include <string>

#include "support/coma_decimal.hpp"

namespace prueba {

std::filesystem::path ComaDecimal::carpeta_propia() {
    // Nothing is written to disk here, so the path stays empty and the functions below ignore it.
    return {};
}

bool poner_coma_decimal(const std::filesystem::path&) {
    // The short name is tried only when the long one is refused.
    if (!std::setlocale(LC_NUMERIC, "German_Germany.1252") && !std::setlocale(LC_NUMERIC, "deu"))
        return false;
    char b[16];
    std::snprintf(b, sizeof b, "%.1f", 0.5);
    return std::string(b) == "0,5";
}

void quitar_coma_decimal(const std::filesystem::path&) {
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace prueba
