// A process locale with a decimal comma, as the window runs under many users' settings: the C
// library's number formatting of the German locale, set for the life of the object. How the
// locale is made available is per platform (coma_decimal_linux.cpp, coma_decimal_win.cpp).
#pragma once

#include <filesystem>

namespace prueba {

// Sets LC_NUMERIC to a German locale, using `carpeta` for anything that must be made first;
// whether numbers are now written with a comma.
bool poner_coma_decimal(const std::filesystem::path& carpeta);
// Back to the "C" locale; removes `carpeta`.
void quitar_coma_decimal(const std::filesystem::path& carpeta);

class ComaDecimal {
  public:
    ComaDecimal() : activa_(poner_coma_decimal(carpeta_)) {}
    ~ComaDecimal() { quitar_coma_decimal(carpeta_); }
    ComaDecimal(const ComaDecimal&) = delete;
    ComaDecimal& operator=(const ComaDecimal&) = delete;

    // Whether numbers are now written with a comma (false when the system has no such locale).
    bool activa() const { return activa_; }

  private:
    std::filesystem::path carpeta_ = carpeta_propia();
    bool activa_ = false;

    static std::filesystem::path carpeta_propia();
};

}  // namespace prueba
