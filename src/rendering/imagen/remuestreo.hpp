// Lanczos resampling (a = 3), separable, with the filter's support widened by the reduction
// factor when shrinking so that reductions are antialiased.
#pragma once

#include "rendering/imagen/imagen.hpp"

namespace imagen {

// `img` resized to ancho x alto. Any mode; RGBA is resampled channel by channel (straight alpha).
Imagen redimensionar(const Imagen& img, int ancho, int alto);

// Rows [fila0, fila1) of `img` resized to ancho x alto, computed without the rest: the same
// pixels as cropping the full resize, for a fraction of the work.
Imagen redimensionar_filas(const Imagen& img, int ancho, int alto, int fila0, int fila1);

// The same rows followed by a Gaussian blur of `radio` (as `desenfocar_en` on the result), with
// the row half of the blur done before the enlargement's vertical pass. Equal to resizing then
// blurring up to rounding (about a level), for much less work when enlarging.
Imagen redimensionar_desenfocado(const Imagen& img, int ancho, int alto, int fila0, int fila1,
                                 double radio);

}  // namespace imagen
