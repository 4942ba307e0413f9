/*
 * Turns %XX escapes back into bytes in a single left-to-right pass shared by two entry points: one
 * keeps a malformed '%' as text, the other gives nothing at all for such input.
 */
#include "foundation/texto.hpp"

namespace texto {

namespace {

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the escapes of `s`; false at the first '%' without two hexadecimal digits when
// `estricto` (else it is kept).
bool deshacer(std::string_view s, bool mas_es_espacio, bool estricto, std::string& r) {
    r.clear();
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && mas_es_espacio) {
            r += ' ';
            continue;
        }
        if (s[i] != '%') {
            r += s[i];
            continue;
        }
        // The length is tested before each read, so a '%' near the end of the view reads nothing
        // past it and counts as malformed.
        const int alto = i + 1 < s.size() ? valor_hex(s[i + 1]) : -1;
        const int bajo = i + 2 < s.size() ? valor_hex(s[i + 2]) : -1;
        if (alto < 0 || bajo < 0) {
            if (estricto) return false;
            r += s[i];
            continue;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. Decoded bytes are not scanned again: "%2541"
        // becomes "%41", not "A".
        r += static_cast<char>(alto * 16 + bajo);
        i += 2;
    }
    return true;
}

}  // namespace

std::string sin_escapes(std::string_view s, bool mas_es_espacio) {
    std::string r;
    deshacer(s, mas_es_espacio, false, r);
    return r;
}

std::optional<std::string> sin_escapes_estricto(std::string_view s) {
    std::string r;
    if (!deshacer(s, false, true, r) || r.find('\0') != std::string::npos) return std::nullopt;
    return r;
}

}  // namespace texto
