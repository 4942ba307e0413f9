// A process locale with a decimal comma, as the window runs under many users' settings: the C
// library's number formatting of the German locale, compiled with localedef into a temporary
// folder (so that no system locale need be installed) and set for the life of the object.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace prueba {

class ComaDecimal {
  public:
    ComaDecimal() {
        carpeta_ = std::filesystem::temp_directory_path() /
                   ("fondalia-coma-" + std::to_string(::getpid()));
        const auto destino = carpeta_ / "de_DE.UTF-8";
        if (!std::filesystem::exists(destino)) {
            std::filesystem::create_directories(carpeta_);
            const std::string orden =
                "localedef -i de_DE -f UTF-8 '" + destino.string() + "' >/dev/null 2>&1";
            [[maybe_unused]] const int r = std::system(orden.c_str());
        }
        ::setenv("LOCPATH", carpeta_.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            char b[16];
            std::snprintf(b, sizeof b, "%.1f", 0.5);
            activa_ = std::string(b) == "0,5";
        }
    }
    ~ComaDecimal() {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::error_code e;
        std::filesystem::remove_all(carpeta_, e);
    }
    ComaDecimal(const ComaDecimal&) = delete;
    ComaDecimal& operator=(const ComaDecimal&) = delete;

    // Whether numbers are now written with a comma (false when localedef is missing).
    bool activa() const { return activa_; }

  private:
    std::filesystem::path carpeta_;
    bool activa_ = false;
};

}  // namespace prueba
