// The engine as the listener of this computer's players: a long-lived process that sleeps on the
// session bus and runs a pass as soon as the track changes.
#include <string>

#include "desktop/residentes.hpp"
#include "engine/escucha_interna.hpp"
#include "engine/now_playing.hpp"
#include "foundation/json_archivo.hpp"

namespace now_playing {

void paso_del_reproductor(const std::optional<Actual>& actual) {
    try {
        const Config cfg = cargar_config();
        // Without the interruption a track change changes nothing: the rotation keeps its
        // own time, on the timer's passes.
        if (json_archivo::texto_de(cfg, "modo") != "rotacion_interrumpida") return;
        if (actual)
            una_vez_con(cfg, *actual);
        else
            una_vez(cfg);
    } catch (const std::exception& e) {
        error_en_la_pasada(e.what());
    } catch (...) {
        error_en_la_pasada("excepcion de tipo desconocido");
    }
}

// The pass runs in a child process, so that what it loads (TLS, fonts, codecs) never stays in
// the listener, which lives as long as the session.
bool pasada_del_reproductor(const std::optional<Actual>& actual) {
    const auto desenlace = residentes::correr_pasada_aparte([&] { paso_del_reproductor(actual); });
    if (desenlace) error_en_la_pasada(*desenlace);
    return true;
}

int escuchar() {
    return escuchar_con(pasada_del_reproductor);
}

}  // namespace now_playing
