// The application's logo, drawn rather than shipped: a dark rounded square with a grid of small
// rounded tiles in the dimmed accent colours, whose lower-right 2x2 cells give way to one larger
// violet tile bearing a white eighth note.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "rendering/imagen/imagen.hpp"

namespace icono {

// The icon file (16, 24, 32, 48, 64, 128 and 256 px) and the 512 px picture in the data folder.
std::filesystem::path ICO();
std::filesystem::path PNG();

// The logo as an RGBA image of lado x lado. Sizes from 40 px up are drawn at four times and
// reduced; 16, 20, 24 and 32 use hand-set pixel geometry; other small sizes are the nearest
// hand-set size resized.
imagen::Imagen dibujar(int lado = 256);

// The icon file's bytes: 16, 24, 32, 48, 64, 128 and 256 px, each size from its own drawing.
std::string ico();

// Writes the icon file (each size from its own drawing) and the picture, replacing them.
// Returns (icon file, picture).
std::pair<std::filesystem::path, std::filesystem::path> guardar();

}  // namespace icono
