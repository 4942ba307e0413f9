// The now-playing interruption: what the user is playing, and the wallpaper of that album.
#pragma once

#include <optional>
#include <string>

#include "foundation/config.hpp"

namespace now_playing {

// What is playing: artist, album and track, each trimmed and possibly empty.
struct Actual {
    std::string artista;
    std::string album;
    std::string tema;
    bool operator==(const Actual&) const = default;
};

// What is playing now, or nothing. Raises when the listening service cannot be asked.
std::optional<Actual> sonando(const Config& cfg);

// Sets the wallpaper of `actual` (on every monitor or on the one of `interrumpir_en`) unless it
// is up already. `seco`: report only, change nothing.
void interrumpir(const Config& cfg, const Actual& actual, bool seco = false);

}  // namespace now_playing
