// Stand-in until the now-playing wallpaper lands: nothing is ever playing.
#include "engine/interrupcion.hpp"

#include <stdexcept>

namespace now_playing {

std::optional<Actual> sonando(const Config&) { return std::nullopt; }

void interrumpir(const Config&, const Actual&, bool) {
    throw std::runtime_error("todavia no disponible");
}

}  // namespace now_playing
