// The pieces a pass hands work to: what is playing, the now-playing wallpaper and the summary
// renderer. A process uses the real ones; tests put their own in place to drive every path of
// the pass without a network or a renderer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/interrupcion.hpp"
#include "foundation/config.hpp"

namespace now_playing {

struct Piezas {
    std::function<std::optional<Actual>(const Config&)> sonando;
    std::function<void(const Config&, const Actual&, bool)> interrumpir;
    std::function<std::optional<std::filesystem::path>(const Config&, const std::string& tipo,
                                                       const std::string& periodo, int cantidad)>
        generar;
};

// The pieces in use (the real ones unless replaced).
const Piezas& piezas();

// Replaces the pieces for this process; `piezas_reales()` brings the real ones back.
void usar_piezas(Piezas p);
Piezas piezas_reales();

}  // namespace now_playing
