// The playing track as every source reports it.
#pragma once

#include <string>

namespace datos {

// What is playing: artist, album and track, each possibly empty.
struct Sonando {
    std::string artista;
    std::string album;
    std::string tema;
    bool operator==(const Sonando&) const = default;
};

}  // namespace datos
