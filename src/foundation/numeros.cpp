/*
 * Converts doubles to and from text through charconv, which ignores the locale.
 */
#include "foundation/numeros.hpp"

#include <charconv>

namespace numeros {

std::string fijo(double v, int decimales) {
    // Holds a sign, 309 integer digits, the point and 89 decimals; longer output yields an empty
    // string.
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimales);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
}

std::optional<double> leer_decimal(std::string_view s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace numeros
