// The collage: a grid of square covers or artist photos centred on the content axis, over a
// backdrop made from the same images blurred together, with names under the tiles when asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rendering/collage_disposicion.hpp"
#include "rendering/imagen/imagen.hpp"

namespace modos {

// What the collage reads of an album or artist item.
struct ItemCollage {
    std::string arte;     // image URL
    std::string artista;  // the name under the tile
    std::string album;    // second line, only for a single album with names
};

// The collage of `items` in the symmetric grid of their number: the items beyond the grid's
// tiles are dropped. An image that cannot be fetched or decoded becomes a grey placeholder tile
// that keeps its name.
imagen::Imagen collage(const std::vector<ItemCollage>& items,
                       const std::optional<std::string>& titulo, bool con_nombre = false);
// The same in a grid the caller has already chosen (and whose tile count its title tells): the
// first `grilla.usadas` items are drawn in exactly that shape. Raises std::invalid_argument when
// there are fewer items than tiles. `placeholders`, when given, gets the number of grey tiles.
imagen::Imagen collage(const std::vector<ItemCollage>& items, const Grilla& grilla,
                       const std::optional<std::string>& titulo, bool con_nombre = false,
                       int* placeholders = nullptr);

// The centred square of an image, resized to lado x lado (RGB).
imagen::Imagen _cuadrada(imagen::Imagen img, int lado);

// The backdrop: one image, or a 4x4 mosaic repeating the images, enlarged, blurred, darkened
// and grained.
imagen::Imagen _fondo_desde(const std::vector<imagen::Imagen>& imagenes, double oscuridad = 0.78);

}  // namespace modos
