// The playing track as every source reports it.
#pragma once

#include <string>
#include <utility>

namespace datos {

// What is playing: artist, album and track, each possibly empty, and the address of the
// player's own picture of it ("" when it gave none; only this computer's players give one).
struct Sonando {
    Sonando() = default;
    // The picture is left out where a source has none.
    Sonando(std::string de, std::string en, std::string que, std::string imagen = {})
        : artista(std::move(de)),
          album(std::move(en)),
          tema(std::move(que)),
          arte(std::move(imagen)) {}

    std::string artista;
    std::string album;
    std::string tema;
    std::string arte;
    bool operator==(const Sonando&) const = default;
};

}  // namespace datos
