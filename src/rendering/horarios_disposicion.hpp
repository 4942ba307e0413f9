// Geometry of the listening clock: centre and radius in the content area, the bars' reach and
// brightness, the hour labels' anchors and the note's size ladder. Pure arithmetic.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "rendering/modos_caja.hpp"

namespace modos {

inline constexpr int RADIO_HUECO = 168;
inline constexpr int RADIO_MAXIMO = 430;
inline constexpr int SUPERMUESTREO_RELOJ = 3;
inline constexpr double GRADOS_HORA = 15, GRADOS_SEPARACION = 1.6, GRADOS_BARRA = 11.8;

struct GeometriaReloj {
    int cx = 0, cy = 0;
    int r = 0;  // outer radius
    int L = 0;  // side of the dial's square, 2 (r + 4)
};

// With a title the dial rises to leave 70 px for the caption.
GeometriaReloj geometria_reloj(const imagen::Caja& area, bool con_titulo);

// Reach of an hour's bar from the centre: 168 + trunc((r - 168) * plays / peak).
int largo_barra(int r, int temas, int pico);

// 0.42 + 0.58 * plays / peak.
double brillo_barra(int temas, int pico);

// Start angle of an hour's bar in degrees from 3 o'clock, clockwise (hour 0 at the top).
double angulo_barra(int hora);

// Anchor of an hour's label: the middle of its bar at r + 34.
std::pair<double, double> punto_etiqueta(const GeometriaReloj& g, int hora);

// Width of a text in the footer typeface at a size with a letter spacing.
using AnchoTexto = std::function<double(const std::string& texto, int tam, int ls)>;

// (size, letter spacing) for the note under the share: the first pair that fits 252 px, else
// (12, 1) anyway.
std::pair<int, int> tam_nota(const std::string& texto, const AnchoTexto& ancho);

}  // namespace modos
