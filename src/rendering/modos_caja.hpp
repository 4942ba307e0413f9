// Small shared pieces of the summary layouts: floor division and the content area's axis and
// foot.
#pragma once

#include "rendering/imagen/imagen.hpp"

namespace modos {

// Division rounding toward minus infinity (layouts may push a block above the area's top).
constexpr int piso_div(int a, int b) {
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The content axis: all summary content is centred on it, not on the screen's centre.
constexpr int eje_de(const imagen::Caja& c) {
    return piso_div(c.x0 + c.x1, 2);
}

// The y of the caption at the foot of the area.
constexpr int pie_de(const imagen::Caja& c) {
    return c.y1 - 46;
}

}  // namespace modos
