// One engine pass: the now-playing interruption when a track is playing, else the rotation.
#include <optional>
#include <string>

#include "engine/now_playing.hpp"
#include "engine/piezas.hpp"
#include "foundation/registro.hpp"

namespace now_playing {

namespace {

std::string monitor_de(const Config& valor) {
    if (valor.is_string()) return valor.get<std::string>();
    return valor.dump();
}

}  // namespace

void una_vez(const Config& cfg, bool seco) {
    if (cfg.value("modo", Config()) == "rotacion_interrumpida") {
        std::optional<Actual> actual;
        try {
            actual = piezas().sonando(cfg);
        } catch (const std::exception& e) {
            registro::registrar(std::string("Last.fm no respondio (") + e.what() +
                                "). No toco nada.");
            return;
        }
        if (actual) {
            const std::string donde = monitor_de(cfg.value("interrumpir_en", Config("todos")));
            if (donde != "todos") rotar(cfg, seco, donde);
            piezas().interrumpir(cfg, *actual, seco);
            return;
        }
    }
    rotar(cfg, seco);
}

}  // namespace now_playing
