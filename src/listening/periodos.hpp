// The periods, counts and rotation item keys that name every summary wallpaper, and the factory
// list of rotation items.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lastfm_datos {

// The Last.fm period names, in display order.
inline constexpr std::array<std::string_view, 6> ORDEN_PERIODOS = {"7day",   "1month",  "3month",
                                                                   "6month", "12month", "overall"};

// Tiles of a collage.
inline constexpr std::array<int, 5> CANTIDADES_COLLAGE = {1, 4, 8, 16, 32};

// Words a word cloud always asks for.
inline constexpr int PALABRAS_SOPA = 150;

// The three items that exist only for the whole history.
inline constexpr std::string_view SIN_PERIODO = "artista_nuevo|overall|1";
inline constexpr std::string_view SIN_PERIODO_HORARIOS = "horarios|overall|1";
inline constexpr std::string_view SIN_PERIODO_DISCO = "disco_nuevo|overall|1";

// A wallpaper type that exists for every period, with the counts it is offered in.
struct Rama {
    std::string_view tipo;
    std::span<const int> cantidades;
};

inline constexpr std::array<int, 1> CANTIDADES_SOPA = {PALABRAS_SOPA};
inline constexpr std::array<int, 1> CANTIDADES_TEMA = {1};

inline constexpr std::array<Rama, 5> RAMAS = {{
    {"discos", CANTIDADES_COLLAGE},
    {"bandas", CANTIDADES_COLLAGE},
    {"sopa_generos", CANTIDADES_SOPA},
    {"sopa_bandas", CANTIDADES_SOPA},
    {"tema", CANTIDADES_TEMA},
}};

// The rotation item key "tipo|periodo|cantidad".
std::string clave_item(std::string_view tipo, std::string_view periodo, int cantidad);

// The factory rotation list (57 keys), sorted by character code.
std::vector<std::string> predeterminados();

}  // namespace lastfm_datos
