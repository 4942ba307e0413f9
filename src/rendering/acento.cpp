// The accent colour of a cover.
#include <algorithm>
#include <cmath>

#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/cuantizar.hpp"
#include "rendering/imagen/remuestreo.hpp"

namespace generar_fondos {

namespace {

// The hue/lightness/saturation model and its inverse, components in 0..1.
void a_hls(double r, double g, double b, double& h, double& l, double& s) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mn + mx) / 2;
    // Greys have no hue, and the divisions below would be by zero.
    if (mn == mx) {
        h = s = 0;
        return;
    }
    s = l <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    const double rc = (mx - r) / (mx - mn), gc = (mx - g) / (mx - mn), bc = (mx - b) / (mx - mn);
    // The strongest channel picks the third of the colour wheel: pure blue gives 4 + 1 - 1 = 4,
    // then 4 / 6 = 0.667.
    h = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, wrapped to 0.917.
    h -= std::floor(h);
}

// One channel's level, between m1 and m2, at its own offset on the wheel. Wrapping first matters
// because `de_hls` passes hues a third below 0 or above 1.
double tono(double m1, double m2, double h) {
    h -= std::floor(h);
    if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
    if (h < 0.5) return m2;
    if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

void de_hls(double h, double l, double s, double& r, double& g, double& b) {
    if (s == 0) {
        r = g = b = l;
        return;
    }
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    r = tono(m1, m2, h + 1.0 / 3), g = tono(m1, m2, h), b = tono(m1, m2, h - 1.0 / 3);
}

}  // namespace

imagen::Color color_acento(const imagen::Imagen& tapa) {
    // An RGB cover is read where it is: a copy of a large cover costs more than the reduction.
    imagen::Imagen convertida;
    if (tapa.modo != imagen::Modo::RGB) convertida = imagen::convertir(tapa, imagen::Modo::RGB);
    const imagen::Imagen& rgb = tapa.modo == imagen::Modo::RGB ? tapa : convertida;
    // 72 x 72 is 5184 pixels, the divisor that turns n into a share of the cover below.
    const auto paleta = imagen::median_cut(imagen::redimensionar(rgb, 72, 72), 16);
    imagen::Color mejor = imagen::rgb(200, 200, 200);
    double puntos = -99;
    for (const auto& [c, n] : paleta) {
        const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        const double s = mx ? double(mx - mn) / mx : 0;
        const double l = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255;
        // Vividness outweighs area: pure red scores about 1.88 before its share, while a mid grey
        // filling the cover gets about 0.8.
        const double p = 2.2 * s - 1.6 * std::abs(l - 0.5) + 0.8 * double(n) / 5184;
        if (p > puntos) puntos = p, mejor = c;
    }
    double h, l, s, r, g, b;
    a_hls(mejor[0] / 255.0, mejor[1] / 255.0, mejor[2] / 255.0, h, l, s);
    // Only the hue survives intact; fixed lightness and bounded saturation keep accents alike
    // across covers. A grey has hue 0 and is raised to saturation 0.2, so it becomes the faint red
    // (201, 175, 175).
    de_hls(h, 0.74, std::clamp(s, 0.2, 0.55), r, g, b);
    return imagen::rgb(int(r * 255), int(g * 255), int(b * 255));
}

}  // namespace generar_fondos
