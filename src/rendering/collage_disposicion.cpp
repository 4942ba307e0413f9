/*
 * Turns a number of items into a grid and a grid into pixel positions. The tile side is the
 * smaller of what the width and the height allow, and the name band, the block, its corner and the
 * starting name size all derive from it, so it has to be settled before them.
 */
#include "rendering/collage_disposicion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace modos {

Grilla _grilla_simetrica(int n) {
    switch (n) {
        case 1:
            return {1, 1, 1};
        case 4:
            return {2, 2, 4};
        case 8:
            return {4, 2, 8};
        case 16:
            return {4, 4, 16};
        case 32:
            return {8, 4, 32};
        default:
            break;
    }
    if (n <= 5) return {std::max(n, 0), 1, std::max(n, 0)};
    Grilla mejor{n, 1, n};
    bool hay = false;
    std::pair<double, int> mejor_puntaje{};
    for (int c = 2; c <= n - 1; ++c) {
        int r = n / c;
        int u = c * r;
        if (u < 0.8 * n) continue;
        // Pairs compare the distance first; at equal distance the negated count makes the fuller
        // grid win.
        std::pair<double, int> puntaje{std::fabs(static_cast<double>(c) / r - 1.6), -u};
        if (!hay || puntaje < mejor_puntaje) {
            hay = true;
            mejor_puntaje = puntaje;
            mejor = {c, r, u};
        }
    }
    return mejor;
}

DisposicionCollage disponer_collage(const imagen::Caja& area, int n, bool con_nombre, bool doble,
                                    bool con_titulo) {
    return disponer_collage(area, _grilla_simetrica(n), con_nombre, doble, con_titulo);
}

DisposicionCollage disponer_collage(const imagen::Caja& area, const Grilla& grilla, bool con_nombre,
                                    bool doble, bool con_titulo) {
    DisposicionCollage d;
    d.grilla = grilla;
    const int c = d.grilla.columnas, r = d.grilla.filas, u = d.grilla.usadas;
    d.proporcion_nombre = (con_nombre && doble && u == 1) ? 0.30 : con_nombre ? 0.15 : 0.0;
    d.hueco = u > 1 ? HUECO_COLLAGE : 0;
    d.pie = con_titulo ? 90 : 20;
    const int g = d.hueco;
    const int ancho_util = area.ancho();
    const int alto_util = area.alto() - (r - 1) * g - d.pie;
    // In an area of 1000 x 800, a 4 x 2 grid with names and caption allows (1000 - 54) / 4 = 236
    // by width and 692 / 2.3 = 300 by height, so the side is 236.
    d.lado = std::min(piso_div(ancho_util - (c - 1) * g, c),
                      static_cast<int>(std::trunc(alto_util / (r * (1 + d.proporcion_nombre)))));
    // A few tiles would otherwise fill the whole height.
    if (u <= 4) d.lado = std::min(d.lado, static_cast<int>(std::trunc(area.alto() * 0.78)));
    d.banda = static_cast<int>(std::trunc(d.lado * d.proporcion_nombre));
    d.ancho_bloque = c * d.lado + (c - 1) * g;
    d.alto_bloque = r * (d.lado + d.banda) + (r - 1) * g;
    d.izquierda = eje_de(area) - piso_div(d.ancho_bloque, 2);
    // The block and the caption room together are centred vertically in the area.
    d.arriba = area.y0 + piso_div(area.alto() - d.alto_bloque - d.pie, 2);
    // Continuing that example, the band is 35 and the block 2 * 271 + 18 = 560 high; it starts 75
    // below the area's top and the caption 681 below it.
    d.y_rotulo = d.arriba + d.alto_bloque + 46;
    d.tam_nombre = std::max(15, std::min(46, static_cast<int>(std::trunc(d.lado * 0.085))));
    return d;
}

int espaciado_nombre(int t) {
    return std::max(1, static_cast<int>(std::trunc(t * 0.11)));
}

// The spacing shrinks with the size, so it is recomputed at each try. At 13 the search ends
// whether or not the names fit, and the caller must still shorten them; a smaller tam_ini comes
// back unchanged.
int tam_nombres(const std::vector<std::string>& nombres, int tam_ini, int lado,
                const AnchoNombre& ancho) {
    int t = tam_ini;
    auto alguno_no_cabe = [&](int tam) {
        const int ls = espaciado_nombre(tam);
        return std::any_of(nombres.begin(), nombres.end(),
                           [&](const std::string& s) { return ancho(s, tam, ls) > lado - 8; });
    };
    while (t > 13 && alguno_no_cabe(t)) --t;
    return t;
}

}  // namespace modos
