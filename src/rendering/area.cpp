// The content area: the part of the canvas that a wallpaper's content is laid out in.
#include <algorithm>

#include "rendering/generar_fondos.hpp"

namespace generar_fondos {

namespace {

// The current content area, process-wide (see the header).
Area& actual() {
    static Area a = AREA_DE_FABRICA;
    return a;
}

}  // namespace

const Area& AREA() {
    return actual();
}

void aplicar_area() {
    actual() = AREA_DE_FABRICA;
}

void aplicar_area(const Config& cfg) {
    Area& a = actual();
    a = AREA_DE_FABRICA;
    if (!cfg.is_object() || !cfg.contains("area")) return;
    const auto& v = cfg["area"];
    if (!v.is_array() || v.size() != 4) return;
    for (const auto& x : v)
        if (!x.is_number()) return;
    const Area nueva{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                     v[3].get<double>()};
    // Off the canvas the layout is meaningless (a huge area ends every pass in an error, a
    // large one takes seconds to lay out): only an area inside 0..1, not inverted, is used.
    const bool dentro = nueva.x0 >= 0 && nueva.y0 >= 0 && nueva.x1 <= 1 && nueva.y1 <= 1;
    if (dentro && nueva.x1 > nueva.x0 && nueva.y1 > nueva.y0) a = nueva;
}

imagen::Caja area_px() {
    const Area& a = AREA();
    return {static_cast<int>(a.x0 * W), static_cast<int>(a.y0 * H), static_cast<int>(a.x1 * W),
            static_cast<int>(a.y1 * H)};
}

double escala_area() {
    const imagen::Caja p = area_px();
    const double rw = AREA_REFERENCIA.ancho(), rh = AREA_REFERENCIA.alto();
    return std::min(p.ancho() / rw, p.alto() / rh);
}

std::pair<int, int> mover(double x, double y) {
    const imagen::Caja p = area_px();
    const double e = escala_area();
    const double cx = (AREA_REFERENCIA.x0 + AREA_REFERENCIA.x1) / 2.0;  // 1467.5
    const double cy = (AREA_REFERENCIA.y0 + AREA_REFERENCIA.y1) / 2.0;  // 730
    return {static_cast<int>((p.x0 + p.x1) / 2.0 + (x - cx) * e),
            static_cast<int>((p.y0 + p.y1) / 2.0 + (y - cy) * e)};
}

}  // namespace generar_fondos
