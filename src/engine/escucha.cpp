// The engine as the listener of this computer's players: a long-lived process that sleeps on the
// session bus and runs a pass as soon as the track changes.
#include <mutex>
#include <string>

#include "desktop/escucha.hpp"
#include "desktop/residentes.hpp"
#include "engine/escucha_interna.hpp"
#include "engine/now_playing.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/registro.hpp"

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
    // One listener per user. A stop request (removal) waits for a pass under way and keeps the
    // next one from starting: the process ends between two passes.
    static std::mutex en_pasada;
    if (!escucha::reservar([] {
            en_pasada.lock();  // held until the process ends
            registro::registrar("escucha: termina (me pidieron parar)");
        })) {
        registro::registrar("escucha: ya habia una escucha corriendo, esta se cierra");
        return 0;
    }
    return escuchar_con([](const std::optional<Actual>& actual) {
        const std::lock_guard<std::mutex> l(en_pasada);
        return pasada_del_reproductor(actual);
    });
}

}  // namespace now_playing
