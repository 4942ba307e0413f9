/*
 * Tests the shape of a Last.fm key and words the messages for one that is missing, malformed or
 * refused, with the advice of `remedio` on how to replace it.
 */
#include "foundation/claves.hpp"

namespace claves {

const char* const LASTFM = FONDALIA_LASTFM_KEY;

bool lastfm_usable(std::string_view clave) {
    // The placeholder is itself 32 hexadecimal characters, so it needs a test of its own. Upper
    // and lower case both pass.
    if (clave.size() != 32 || clave == LASTFM_DE_EJEMPLO) return false;
    for (const char c : clave)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

namespace {

std::string remedio() {
    return std::string("consegui una en ") + LASTFM_PEDIR_CLAVE +
           " y ponela como \"api_key\" en config.json";
}

}  // namespace

std::string aviso_clave_lastfm(std::string_view clave) {
    if (lastfm_usable(clave)) return {};
    const char* que = clave.empty() ? "falta la clave de API de Last.fm"
                      : clave == LASTFM_DE_EJEMPLO
                          ? "la clave de API de Last.fm es la de ejemplo"
                          : "la clave de API de Last.fm no tiene forma de clave";
    return std::string(que) + ", Last.fm la va a rechazar: " + remedio();
}

std::string error_lastfm(const std::string& codigo, const std::string& mensaje) {
    std::string t = "Last.fm " + codigo + ": " + mensaje;
    // Codes are compared as text; those other than 10 and 26 keep the plain message.
    if (codigo == "10") t += " (la clave de API de Last.fm no es valida: " + remedio() + ")";
    if (codigo == "26") t += " (Last.fm suspendio esta clave de API: " + remedio() + ")";
    return t;
}

}  // namespace claves
