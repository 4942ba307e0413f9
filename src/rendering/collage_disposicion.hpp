// Layout of the collage: the grid shape for a number of items and where every tile, name and
// the caption go inside the content area. Pure arithmetic; the drawing lives in collage.cpp.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rendering/modos_caja.hpp"

namespace modos {

struct Grilla {
    int columnas = 1;
    int filas = 1;
    int usadas = 1;  // tiles filled; items beyond are dropped
    bool operator==(const Grilla&) const = default;
};

// Fixed shapes for the counts the window offers; other counts get the symmetric shape closest
// to the screen's 16:10 proportion that uses at least 80 % of the items.
Grilla _grilla_simetrica(int n);

inline constexpr int HUECO_COLLAGE = 18;    // between tiles when there are several
inline constexpr int SOMBRA_COLLAGE = 170;  // value of the tile shadow mask
inline constexpr double RADIO_SOMBRA_COLLAGE = 38;
inline constexpr double OSCURIDAD_COLLAGE = 0.78;  // backdrop darkening

struct DisposicionCollage {
    Grilla grilla;
    double proporcion_nombre = 0;  // name band as a share of the tile side
    int hueco = 0;                 // gap between tiles
    int pie = 0;                   // room kept under the block for the caption
    int lado = 0;                  // tile side
    int banda = 0;                 // name band height under each tile
    int ancho_bloque = 0, alto_bloque = 0;
    int izquierda = 0, arriba = 0;  // block's top-left
    int y_rotulo = 0;               // caption top
    int tam_nombre = 0;             // name size to start the fitting from

    // Top-left of tile i (0-based, row by row).
    int x_de(int i) const { return izquierda + (i % grilla.columnas) * (lado + hueco); }
    int y_de(int i) const { return arriba + (i / grilla.columnas) * (lado + banda + hueco); }
};

// The layout of a grid in `area`. `doble` is the single album with its title under the name.
DisposicionCollage disponer_collage(const imagen::Caja& area, const Grilla& grilla, bool con_nombre,
                                    bool doble, bool con_titulo);
// The same for the symmetric grid of `n` items.
DisposicionCollage disponer_collage(const imagen::Caja& area, int n, bool con_nombre, bool doble,
                                    bool con_titulo);

// Width of a text in the name typeface at a size with a letter spacing.
using AnchoNombre = std::function<double(const std::string& texto, int tam, int ls)>;

// Letter spacing of the names at size t.
int espaciado_nombre(int t);

// One size serves every tile: from `tam_ini` down by one (not below 13) until every upper-cased
// name fits the tile side less 8 px.
int tam_nombres(const std::vector<std::string>& nombres, int tam_ini, int lado,
                const AnchoNombre& ancho);

}  // namespace modos
