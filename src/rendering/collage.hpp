// The collage: a grid of square covers or artist photos centred on the content axis, over a
// backdrop made from the same images blurred together, with names under the tiles when asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rendering/imagen/imagen.hpp"

namespace modos {

// What the collage reads of an album or artist item.
struct ItemCollage {
    std::string arte;     // image URL
    std::string artista;  // the name under the tile
    std::string album;    // second line, only for a single album with names
};

// The collage of `items` (already cut to a grid shape by the caller or cut here). An image that
// cannot be fetched or decoded becomes a grey placeholder tile that keeps its name.
imagen::Imagen collage(const std::vector<ItemCollage>& items,
                       const std::optional<std::string>& titulo, bool con_nombre = false);

// The centred square of an image, resized to lado x lado (RGB).
imagen::Imagen _cuadrada(const imagen::Imagen& img, int lado);

// The backdrop: one image, or a 4x4 mosaic repeating the images, enlarged, blurred, darkened
// and grained.
imagen::Imagen _fondo_desde(const std::vector<imagen::Imagen>& imagenes, double oscuridad = 0.78);

}  // namespace modos
