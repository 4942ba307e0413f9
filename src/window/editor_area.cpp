/*
 * Turns presses, pointer motion and keyboard steps into changes of one rectangle held in fractions
 * of the canvas. A press stores what was grabbed, motion applies to that grip, and motion without
 * a grip does nothing. Because each axis is a fraction of the wallpaper's own side, equal width
 * and height fractions mean the wallpaper's shape.
 */
#include "window/editor_area.hpp"

#include <algorithm>

namespace app {

std::array<Nodo, 8> EditorArea::nodos() const {
    const auto [x0, y0, x1, y1] = area_;
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    return {{{"no", x0, y0},
             {"ne", x1, y0},
             {"so", x0, y1},
             {"se", x1, y1},
             {"n", mx, y0},
             {"s", mx, y1},
             {"o", x0, my},
             {"e", x1, my}}};
}

bool EditorArea::adentro(double px, double py) const {
    const double fx = px / ANCHO_PREVIA, fy = py / ALTO_PREVIA;
    return fx > area_[0] && fx < area_[2] && fy > area_[1] && fy < area_[3];
}

void EditorArea::tomar(double px, double py) {
    agarre_.reset();
    double mejor = RADIO_AGARRE * RADIO_AGARRE;
    for (const auto& n : nodos()) {
        const double dx = px - n.x * ANCHO_PREVIA, dy = py - n.y * ALTO_PREVIA;
        const double d = dx * dx + dy * dy;
        if (d < mejor) {  // strict: the earlier handle wins a tie
            mejor = d;
            agarre_ = n.nombre;
        }
    }
    // Handles come first, so a press near a border resizes even when it lies inside the area.
    if (!agarre_ && adentro(px, py)) {
        agarre_ = "mover";
        ultimo_x_ = px / ANCHO_PREVIA;
        ultimo_y_ = py / ALTO_PREVIA;
    }
}

bool EditorArea::arrastrar(double px, double py) {
    if (!agarre_) return false;
    const double fx = std::clamp(px / ANCHO_PREVIA, 0.0, 1.0);
    const double fy = std::clamp(py / ALTO_PREVIA, 0.0, 1.0);
    const double m = MINIMO_AREA;
    auto [x0, y0, x1, y1] = area_;
    const std::string_view g = *agarre_;

    // Must be dealt with before the letter tests below: "mover" contains both 'o' and 'e' and
    // would pass for two edges.
    if (g == "mover") {
        const double dx = std::clamp(fx - ultimo_x_, -x0, 1 - x1);
        const double dy = std::clamp(fy - ultimo_y_, -y0, 1 - y1);
        area_ = {x0 + dx, y0 + dy, x1 + dx, y1 + dy};
        // The pointer's own position, not the applied shift: moving back resumes at once.
        ultimo_x_ = fx;
        ultimo_y_ = fy;
        return true;
    }

    const auto tiene = [&](char c) { return g.find(c) != std::string_view::npos; };
    // 1. The edges the handle names follow the pointer, keeping the minimum size.
    if (tiene('o')) x0 = std::min(fx, x1 - m);
    if (tiene('e')) x1 = std::max(fx, x0 + m);
    if (tiene('n')) y0 = std::min(fy, y1 - m);
    if (tiene('s')) y1 = std::max(fy, y0 + m);
    // 2. The wallpaper's shape: width fraction follows height fraction, or the reverse.
    if (tiene('n') || tiene('s')) {
        // Height decides, even at a corner. Dragging "so" with x1 = 0.9 and y from 0.1 to 0.5
        // gives a side of 0.4 and x0 = 0.5, replacing the x0 that step 1 took from the pointer.
        const double lado = y1 - y0;
        if (g == "no" || g == "so") {
            x0 = std::min(x1 - lado, x1 - m);
        } else {
            x1 = std::max(x0 + lado, x0 + m);
        }
    } else {
        const double lado = x1 - x0;
        y1 = std::max(y0 + lado, y0 + m);
    }
    // 3. The canvas.
    area_ = {std::max(x0, 0.0), std::max(y0, 0.0), std::min(x1, 1.0), std::min(y1, 1.0)};
    return true;
}

bool EditorArea::desplazar(double dx, double dy) {
    const Area antes = area_;
    // With the right edge at 0.95, a step of 39.2 pixels asks for 0.1 and gets 0.05, so the size
    // stays.
    const double fx = std::clamp(dx / ANCHO_PREVIA, -area_[0], 1.0 - area_[2]);
    const double fy = std::clamp(dy / ALTO_PREVIA, -area_[1], 1.0 - area_[3]);
    area_ = {area_[0] + fx, area_[1] + fy, area_[2] + fx, area_[3] + fy};
    return area_ != antes;
}

}  // namespace app
