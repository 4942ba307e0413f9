/*
 * Keeps the process's one set of replaceable functions, built from the real ones on first use and
 * swapped whole by `usar_piezas`.
 */
#include "engine/piezas.hpp"

#include "rendering/modos.hpp"

namespace now_playing {

namespace {

Piezas& en_uso() {
    static Piezas p = piezas_reales();
    return p;
}

}  // namespace

Piezas piezas_reales() {
    Piezas p;
    p.sonando = [](const Config& cfg) { return sonando(cfg); };
    p.interrumpir = [](const Config& cfg, const Actual& a, bool seco) {
        interrumpir(cfg, a, seco);
    };
    p.generar = [](const Config& cfg, const std::string& tipo, const std::string& periodo,
                   int cantidad) { return modos::generar(cfg, tipo, periodo, cantidad); };
    return p;
}

const Piezas& piezas() {
    return en_uso();
}

void usar_piezas(Piezas p) {
    // Assigns into the same object, so references already obtained from `piezas()` see the new
    // functions.
    en_uso() = std::move(p);
}

}  // namespace now_playing
