// The German locale compiled with localedef into a temporary folder, so that no system locale
// need be installed.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/coma_decimal.hpp"

namespace prueba {

// The process id in the name gives each running test process a folder of its own, so one removing
// its folder does not take the locale from another.
std::filesystem::path ComaDecimal::carpeta_propia() {
    return std::filesystem::temp_directory_path() / ("fondalia-coma-" + std::to_string(::getpid()));
}

bool poner_coma_decimal(const std::filesystem::path& carpeta) {
    const auto destino = carpeta / "de_DE.UTF-8";
    if (!std::filesystem::exists(destino)) {
        std::filesystem::create_directories(carpeta);
        const std::string orden =
            "localedef -i de_DE -f UTF-8 '" + destino.string() + "' >/dev/null 2>&1";
        // The exit status is dropped because the setlocale and snprintf checks below decide the
        // result.
        [[maybe_unused]] const int r = std::system(orden.c_str());
    }
    ::setenv("LOCPATH", carpeta.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return false;
    char b[16];
    // Formatting 0.5 tests the effect itself: "0,5" means the comma is in use.
    std::snprintf(b, sizeof b, "%.1f", 0.5);
    return std::string(b) == "0,5";
}

void quitar_coma_decimal(const std::filesystem::path& carpeta) {
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    // The error_code overload reports failure without throwing, which matters because ~ComaDecimal
    // calls this.
    std::error_code e;
    std::filesystem::remove_all(carpeta, e);
}

}  // namespace prueba
