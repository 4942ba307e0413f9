// Median-cut colour quantisation.
#pragma once

#include <vector>

#include "rendering/imagen/imagen.hpp"

namespace imagen {

struct ColorContado {
    Color color;           // RGB (alpha 255)
    long long cuenta = 0;  // pixels mapped to this colour
};

// Palette of at most `colores` entries of an RGB image (RGBA/L are converted), by median cut:
// the box holding the most pixels is split at the pixel median of its widest channel (ranges
// weighted by luma share) until there are `colores` boxes or none can be split; each entry is
// the rounded mean of its box, and every pixel counts for its nearest entry. Entries with no
// pixels are omitted; the order is the order of the boxes in the cut tree.
std::vector<ColorContado> median_cut(const Imagen& img, int colores = 16);

// Each pixel replaced by its palette colour (the quantised image as RGB), for checks and tools.
Imagen cuantizar(const Imagen& img, int colores = 16);

}  // namespace imagen
