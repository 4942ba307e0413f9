// Resizing and blurring of RGBA layers with premultiplied alpha. Done on straight alpha, the
// transparent black around a shape would bleed into its edges and leave a dark fringe.
#pragma once

#include "rendering/imagen/imagen.hpp"

namespace modos {

// Lanczos resize of an RGBA image, colour weighted by alpha.
imagen::Imagen redimensionar_rgba(const imagen::Imagen& img, int ancho, int alto);

// Gaussian blur of an RGBA image, colour weighted by alpha.
imagen::Imagen desenfocar_rgba(const imagen::Imagen& img, double radio);

}  // namespace modos
