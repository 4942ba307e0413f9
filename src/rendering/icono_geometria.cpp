/*
 * Supplies the icon's lookups: hand-set sizes, exact or nearest, and the dimmed colours with their
 * assignment to tiles.
 */
#include "rendering/icono_geometria.hpp"

#include <cstdlib>

#include "rendering/modos_colores.hpp"

namespace icono {

std::optional<Chico> chico_de(int lado) {
    for (const Chico& c : CHICOS)
        if (c.lado == lado) return c;
    return std::nullopt;
}

int chico_cercano(int lado) {
    int mejor = CHICOS[0].lado;
    // The strict comparison keeps the earlier entry on a tie, so 22 gives 20 because CHICOS
    // ascends.
    for (const Chico& c : CHICOS)
        if (std::abs(c.lado - lado) < std::abs(mejor - lado)) mejor = c.lado;
    return mejor;
}

std::array<imagen::Color, 10> paleta() {
    std::array<imagen::Color, 10> p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const imagen::Color& c = modos::COLORES[i].color;
        p[i] = imagen::rgb(static_cast<int>(c[0] * 0.92), static_cast<int>(c[1] * 0.92),
                           static_cast<int>(c[2] * 0.92));
    }
    return p;
}

int color_de_tile(int t) {
    static constexpr std::array<int, 16> ORDEN = {1, 2, 4, 0, 3, 6, 9, 8, 5, 7, 1, 3, 2, 9, 6, 0};
    // Indices beyond 15 wrap around; t must not be negative.
    return ORDEN[static_cast<std::size_t>(t) % ORDEN.size()];
}

}  // namespace icono
