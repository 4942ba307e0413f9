// Geometry of the application icon: the hand-set small sizes whose tiles fall on whole pixels,
// the palette and tile colours, and the large grid. Pure data and arithmetic.
#pragma once

#include <array>
#include <optional>

#include "rendering/imagen/imagen.hpp"

namespace icono {

inline constexpr int Z = 4;  // supersampling of the curved parts
inline constexpr imagen::Color FONDO_A = imagen::rgb(32, 32, 42);
inline constexpr imagen::Color FONDO_B = imagen::rgb(14, 14, 18);
inline constexpr imagen::Color TINTA = imagen::rgb(240, 240, 248);

// Hand-set geometry of one small size.
struct Chico {
    int lado;    // icon side in pixels
    int n;       // grid of n x n cells
    int margen;  // first tile's offset
    int tile;    // tile side
    int hueco;   // gap between tiles
    int radio;   // tile corner radius
};

inline constexpr std::array<Chico, 4> CHICOS = {{
    {16, 3, 1, 4, 1, 0},
    {20, 3, 2, 5, 1, 0},
    {24, 4, 2, 4, 1, 0},
    {32, 4, 3, 6, 1, 1},
}};

// The hand-set entry for exactly this side, if any.
std::optional<Chico> chico_de(int lado);

// Side of the hand-set size nearest to a side below 40 (the smaller on a tie).
int chico_cercano(int lado);

// Left (or top) of the tile in column (or row) j.
constexpr int inicio_tile(const Chico& c, int j) {
    return c.margen + j * (c.tile + c.hueco);
}

// The highlighted tile replaces the lower-right 2x2 cells exactly.
constexpr int inicio_destacado(const Chico& c) {
    return inicio_tile(c, c.n - 2);
}
constexpr int lado_destacado(const Chico& c) {
    return 2 * c.tile + c.hueco;
}

// The ten accents dimmed by 0.92 (violeta first).
std::array<imagen::Color, 10> paleta();

// Palette entry of tile t, numbered row by row.
int color_de_tile(int t);

// Whether tile (fila, columna) lies under the highlighted tile of an n x n grid.
constexpr bool bajo_destacado(int n, int fila, int columna) {
    return fila >= n - 2 && columna >= n - 2;
}

}  // namespace icono
