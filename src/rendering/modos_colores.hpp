// The named accent colours the user chooses among, in the order the window shows them.
#pragma once

#include <array>
#include <string_view>

namespace modos {

using Rgb = std::array<int, 3>;

struct ColorNombrado {
    std::string_view nombre;
    Rgb rgb;
};

inline constexpr std::array<ColorNombrado, 10> COLORES = {{
    {"violeta", {124, 127, 212}},
    {"azul", {96, 148, 214}},
    {"cian", {96, 182, 190}},
    {"verde", {104, 176, 136}},
    {"lima", {154, 182, 112}},
    {"ambar", {210, 170, 104}},
    {"naranja", {214, 138, 92}},
    {"rojo", {204, 104, 100}},
    {"rosa", {206, 122, 170}},
    {"gris", {176, 178, 190}},
}};

inline constexpr std::string_view COLOR_DE_FABRICA = "violeta";

// The accent when the setting is "auto" and no cover gives one.
inline constexpr Rgb ACENTO_RESPALDO = {210, 180, 120};

}  // namespace modos
