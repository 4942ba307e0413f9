// Gaussian blur in which the radius is the standard deviation, approximated by three passes of
// an extended (fractional-width) box blur per direction: the cost does not depend on the radius.
// Edges repeat the border pixels.
#pragma once

#include "rendering/imagen/imagen.hpp"

namespace imagen {

// Blurred copy of `img` (any mode). Radius 0 or less returns a copy.
Imagen desenfocar(const Imagen& img, double radio);
// The same, in place (no full-size scratch image).
void desenfocar_en(Imagen& img, double radio);
// Its two halves: along the rows (horizontal) and along the columns (vertical). Each commutes
// with resampling in the other direction, so the row half can run before an enlargement's
// vertical pass, on far fewer rows.
void desenfocar_filas_en(Imagen& img, double radio);
void desenfocar_columnas_en(Imagen& img, double radio);

// Blurs in place only the part of `img` that can change: the box of non-zero pixels of a
// grey/RGBA mask grown by the blur's reach. The result equals `desenfocar` on the whole image
// for images that are zero outside that box (masks with one shape on black).
void desenfocar_mascara(Imagen& mascara, double radio);

// How far (in pixels, per side) a blur of this radius spreads a single pixel.
int alcance_desenfoque(double radio);

}  // namespace imagen
