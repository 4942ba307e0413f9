// Checks of the Windows secret protection (DPAPI, current user): a protected token reads back,
// the stored text is Base64 and does not hold the token, and texts that do not unprotect (a
// token written in the clear, a damaged blob) are used as they stand. The browser opener is
// linked in so that it is cross-built too, but not run: it would start a browser.
// Prints one line per check; exit status 1 when any fails.
#include <cstdio>
#include <string>

#include "desktop/navegador.hpp"
#include "desktop/proteccion.hpp"
#include "support/comprobaciones.hpp"

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

}  // namespace

int main() {
    const std::string token =
        "b0KuPuLw77Z0hQhCsK-GTHoEx_kethtn357V7iqwEpCTIsLgqbBC_vQBTGC6M5rINl0FrqHK-D3cbOsMOlfyVKuQ";
    std::string guardado;
    try {
        guardado = proteccion::proteger(token);
    } catch (const std::exception& e) {
        comprobar(false, std::string("proteger: ") + e.what());
        return 1;
    }
    comprobar(proteccion::desproteger(guardado) == token, "the protected token reads back");
    comprobar(
        guardado.find(token) == std::string::npos && guardado.find("b0KuPuLw") == std::string::npos,
        "the stored text does not hold the token");
    comprobar(guardado.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789+/=") == std::string::npos,
              "the stored text is Base64");
    comprobar(proteccion::desproteger(token) == token, "a token in the clear is used as it stands");
    const std::string base64_claro = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB";
    comprobar(proteccion::desproteger(base64_claro) == base64_claro,
              "Base64 that is no DPAPI blob is used as it stands");
    std::string danado = guardado;
    danado[danado.size() / 2] = danado[danado.size() / 2] == 'A' ? 'B' : 'A';
    comprobar(proteccion::desproteger(danado) == danado, "a damaged blob is used as it stands");
    comprobar(proteccion::desproteger("") == "", "an empty text stays empty");
    comprobar(proteccion::desproteger(proteccion::proteger("")) == "",
              "an empty secret round-trips");
    (void)&navegador::abrir;
    return fallos == 0 ? 0 : 1;
}
