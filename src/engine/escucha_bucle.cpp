// The players' listener's life: its log lines around listening, whichever process takes the
// steps. Kept apart from the pass so that the small listener links none of it.
#include <string>

#include "engine/escucha_interna.hpp"
#include "foundation/registro.hpp"

namespace now_playing {

void error_en_la_pasada(const std::string& texto) {
    registro::registrar("error en la pasada: " + texto);  // masked by the log writer
}

int escuchar_con(const reproductor_local::Paso& paso) {
    registro::registrar("escucha: atenta a los reproductores del equipo");
    bool escucho = false;
    const auto fin = reproductor_local::escuchar(
        [&](const std::optional<datos::Sonando>& actual) {
            escucho = true;
            return paso(actual);
        },
        [](const std::string& linea) { registro::registrar(linea); });
    registro::registrar("escucha: termina (" + fin.value_or("") +
                        "), las pasadas de siempre siguen");
    return escucho ? 0 : 1;
}

}  // namespace now_playing
