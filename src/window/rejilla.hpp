// The selection grid without widgets: its cells, the rotation items (leaves) each one stands
// for, which of them the configured listening service can give, and what a click does to the
// selection.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.hpp"

namespace app {

// The selection: rotation item keys "tipo|periodo|cantidad", kept in ascending text order.
using Seleccion = std::set<std::string>;

// Wallpaper types shown as one-row blocks and as single cells, top to bottom.
inline constexpr std::string_view DE_UNA_FILA[] = {"tema", "sopa_bandas", "sopa_generos"};
inline constexpr std::string_view SIMPLES[] = {"artista_nuevo", "disco_nuevo", "horarios"};
// The two collage grids, left to right.
inline constexpr std::string_view COLLAGES[] = {"bandas", "discos"};

enum class TipoCelda { hoja, bloque, columna, fila, simple };

struct Celda {
    std::string clave;  // "blq:bandas", "col:discos:7day", "fil:bandas:4" or a leaf
    TipoCelda tipo = TipoCelda::hoja;
    std::vector<std::string> hojas;  // in the order the cell lists them
};

// How a cell's check image looks.
enum class Marca { vacia, marcada, parcial, no_disponible };

// The cell of a key; nullptr when the grid has none.
const Celda* celda(std::string_view clave);
// The 81 rotation items the grid offers.
const std::vector<std::string>& hojas();

// What the cell shows for a selection.
Marca marca(const Config& cfg, const Celda& c, const Seleccion& sel);

// A click on the cell: its available leaves all leave the selection when all are in it, else all
// enter it. Nothing happens when none is available. Returns whether the selection changed.
bool alternar(const Config& cfg, const Celda& c, Seleccion& sel);

// Every available leaf (Select all).
Seleccion todas_disponibles(const Config& cfg);

// A selection reduced to the grid's leaves that the service can give (the record's `incluidos`
// at a build: keys without a cell and keys the service cannot give are dropped).
Seleccion depurar(const Config& cfg, const Seleccion& sel);

// The selection of a record's `incluidos`, reduced as above; entries that are not text are
// ignored.
Seleccion seleccion_de(const Config& cfg);

// The factory selection, reduced as above (Reset).
Seleccion seleccion_de_fabrica(const Config& cfg);

// The item a cell's preview menu renders: its first available leaf; empty when it has none.
std::string para_previa(const Config& cfg, const Celda& c);

}  // namespace app
