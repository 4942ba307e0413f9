/*
 * Computes the clock's layout from a content area, a radius and play counts, without drawing;
 * angles grow clockwise from 3 o'clock.
 */
#include "rendering/horarios_disposicion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace modos {

GeometriaReloj geometria_reloj(const imagen::Caja& area, bool con_titulo) {
    const int k = con_titulo ? 70 : 0;
    GeometriaReloj g;
    g.cx = eje_de(area);
    g.cy = area.y0 + piso_div(area.alto() - k, 2);
    // The tightest limit wins: an area 1000 wide and 900 high with a title gives min(415, 440,
    // 430) = 415.
    g.r = std::min({g.cy - area.y0, piso_div(area.ancho(), 2) - 60, RADIO_MAXIMO});
    g.L = 2 * (g.r + 4);
    return g;
}

int largo_barra(int r, int temas, int pico) {
    if (pico <= 0) pico = 1;
    return RADIO_HUECO +
           static_cast<int>(std::trunc(static_cast<double>(r - RADIO_HUECO) * temas / pico));
}

double brillo_barra(int temas, int pico) {
    if (pico <= 0) pico = 1;
    return 0.42 + 0.58 * temas / pico;
}

double angulo_barra(int hora) {
    // The 3.2 degrees an hour's bar leaves free are split evenly, 1.6 on each side.
    return hora * GRADOS_HORA - 90 + GRADOS_SEPARACION;
}

std::pair<double, double> punto_etiqueta(const GeometriaReloj& g, int hora) {
    // 7.5 is the bar's middle: 1.6 of gap plus half of 11.8.
    const double a = (hora * GRADOS_HORA - 90 + 7.5) * std::numbers::pi / 180;
    return {g.cx + (g.r + 34) * std::cos(a), g.cy + (g.r + 34) * std::sin(a)};
}

std::pair<int, int> tam_nota(const std::string& texto, const AnchoTexto& ancho) {
    static constexpr std::array<std::pair<int, int>, 6> ESCALERA = {
        {{17, 3}, {16, 3}, {15, 2}, {14, 2}, {13, 1}, {12, 1}}};
    for (auto [tam, ls] : ESCALERA)
        if (ancho(texto, tam, ls) <= 1.5 * RADIO_HUECO) return {tam, ls};
    return ESCALERA.back();
}

}  // namespace modos
