// The named accent colours the user chooses among, in the order the window shows them.
#pragma once

#include <array>
#include <string_view>

#include "rendering/imagen/imagen.hpp"

namespace modos {

struct ColorNombrado {
    std::string_view nombre;
    imagen::Color color;
};

inline constexpr std::array<ColorNombrado, 10> COLORES = {{
    {"violeta", imagen::rgb(124, 127, 212)},
    {"azul", imagen::rgb(96, 148, 214)},
    {"cian", imagen::rgb(96, 182, 190)},
    {"verde", imagen::rgb(104, 176, 136)},
    {"lima", imagen::rgb(154, 182, 112)},
    {"ambar", imagen::rgb(210, 170, 104)},
    {"naranja", imagen::rgb(214, 138, 92)},
    {"rojo", imagen::rgb(204, 104, 100)},
    {"rosa", imagen::rgb(206, 122, 170)},
    {"gris", imagen::rgb(176, 178, 190)},
}};

inline constexpr std::string_view COLOR_DE_FABRICA = "violeta";

// The accent when the setting is "auto" and no cover gives one.
inline constexpr imagen::Color ACENTO_RESPALDO = imagen::rgb(210, 180, 120);

}  // namespace modos
