// Small shared pieces of the summary layouts: a pixel box and floor division.
#pragma once

namespace modos {

// A rectangle of canvas pixels, (x0, y0) top-left and (x1, y1) bottom-right.
struct Caja {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int ancho() const { return x1 - x0; }
    int alto() const { return y1 - y0; }
    bool operator==(const Caja&) const = default;
};

// Division rounding toward minus infinity (layouts may push a block above the area's top).
constexpr int piso_div(int a, int b) {
    int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The content axis: all summary content is centred on it, not on the screen's centre.
constexpr int eje_de(const Caja& c) {
    return piso_div(c.x0 + c.x1, 2);
}

// The y of the caption at the foot of the area.
constexpr int pie_de(const Caja& c) {
    return c.y1 - 46;
}

}  // namespace modos
