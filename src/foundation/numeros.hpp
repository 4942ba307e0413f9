// Numbers written into file names and keys, and read back, the same whatever the process locale:
// the window runs with the user's locale, where a decimal comma would rename every wallpaper.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace numeros {

// `v` with `decimales` digits after a decimal point: fijo(0.5, 3) == "0.500". Rounded on the
// exact binary value, halves to even, as printf does in the C locale.
std::string fijo(double v, int decimales);

// The decimal number written with a point at the start of `s`; nothing when `s` does not start
// with one.
std::optional<double> leer_decimal(std::string_view s);

}  // namespace numeros
