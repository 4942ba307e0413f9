// The small listener on Linux. The main executable links every library a pass or the window may
// need (TLS, text services, imaging); resident for a whole session, their pages would cost the
// listener several times what listening itself needs. So `fondalia --escuchar` becomes the
// small executable beside it, which links only the bus and the decisions, and starts the main
// executable for each step.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "desktop/linux/programa_aparte.hpp"
#include "engine/escucha_aparte.hpp"
#include "engine/escucha_interna.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"

namespace now_playing {

int escuchar_aparte(const std::filesystem::path& programa) {
    return escuchar_con([&](const std::optional<datos::Sonando>& actual) {
        const std::string encargo = std::string(DEL_REPRODUCTOR) + "=" + tema_en_texto(actual);
        if (const auto fin = residentes::correr_programa_aparte(programa, {"--una-vez"}, {encargo}))
            error_en_la_pasada(*fin);
        return true;
    });
}

void pasar_a_la_escucha_aparte() {
    const std::string oyente = (rutas::carpeta_del_programa() / OYENTE).string();
    char* const argv[] = {const_cast<char*>(oyente.c_str()), nullptr};
    execv(oyente.c_str(), argv);
    registro::registrar("escucha: sin " + oyente + " (" + std::strerror(errno) +
                        "), escucho en este proceso");
}

}  // namespace now_playing
