/*
 * Scales and blurs images by wrapping the library filter between two passes over the pixels. Both
 * public functions hand their filter as a lambda to one helper, which works on a copy, multiplies
 * colour by alpha, runs the filter and divides alpha out again.
 */
#include "rendering/rgba_premultiplicado.hpp"

#include <algorithm>
#include <functional>

#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/remuestreo.hpp"

namespace modos {

namespace {

void premultiplicar(imagen::Imagen& img) {
    for (std::size_t i = 0; i + 3 < img.px.size(); i += 4) {
        const int a = img.px[i + 3];
        // Adding 127 rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 = 100.
        for (int k = 0; k < 3; ++k)
            img.px[i + k] = static_cast<std::uint8_t>((img.px[i + k] * a + 127) / 255);
    }
}

void despremultiplicar(imagen::Imagen& img) {
    for (std::size_t i = 0; i + 3 < img.px.size(); i += 4) {
        const int a = img.px[i + 3];
        // Alpha 0 cannot be divided out, so the pixel stays as filtered.
        if (a == 0) continue;
        for (int k = 0; k < 3; ++k)
            img.px[i + k] =
                static_cast<std::uint8_t>(std::min(255, (img.px[i + k] * 255 + a / 2) / a));
    }
}

imagen::Imagen en_premultiplicado(const imagen::Imagen& img,
                                  const std::function<imagen::Imagen(const imagen::Imagen&)>& f) {
    // Other modes have no alpha at every fourth byte.
    if (img.modo != imagen::Modo::RGBA) return f(img);
    imagen::Imagen p = img;
    premultiplicar(p);
    imagen::Imagen r = f(p);
    despremultiplicar(r);
    return r;
}

}  // namespace

imagen::Imagen redimensionar_rgba(const imagen::Imagen& img, int ancho, int alto) {
    return en_premultiplicado(
        img, [&](const imagen::Imagen& p) { return imagen::redimensionar(p, ancho, alto); });
}

imagen::Imagen desenfocar_rgba(const imagen::Imagen& img, double radio) {
    return en_premultiplicado(
        img, [&](const imagen::Imagen& p) { return imagen::desenfocar(p, radio); });
}

}  // namespace modos
