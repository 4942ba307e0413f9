// Drawing of filled and outlined shapes, not antialiased. All end coordinates are inclusive: a
// rectangle from (x0, y0) to (x1, y1) covers x1 - x0 + 1 columns. Shapes are clipped to the
// image. Colours are written as given (for RGBA the alpha too): no blending.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "rendering/imagen/imagen.hpp"

namespace imagen {

using Punto = std::pair<double, double>;

// A straight line of `ancho` pixels (1: Bresenham; wider: a filled quadrilateral centred on it).
void linea(Imagen& img, double x0, double y0, double x1, double y1, Color color, int ancho = 1);

// A polyline through `puntos` (consecutive segments).
void lineas(Imagen& img, const std::vector<Punto>& puntos, Color color, int ancho = 1);

// Rectangle; `ancho` is the outline's width, drawn inside the box.
void rectangulo(Imagen& img, int x0, int y0, int x1, int y1, std::optional<Color> relleno,
                std::optional<Color> contorno = std::nullopt, int ancho = 1);

// Rectangle with corners rounded by `radio`.
void rectangulo_redondeado(Imagen& img, int x0, int y0, int x1, int y1, int radio,
                           std::optional<Color> relleno,
                           std::optional<Color> contorno = std::nullopt, int ancho = 1);

// Ellipse inscribed in the box (its corners cut to whole pixels), filled with Pillow's pixels.
void elipse(Imagen& img, double x0, double y0, double x1, double y1, std::optional<Color> relleno,
            std::optional<Color> contorno = std::nullopt, int ancho = 1);
// Whether the filled ellipse of that box covers every pixel of an ancho x alto image.
bool elipse_cubre(double x0, double y0, double x1, double y1, int ancho, int alto);

// Pie slice of the ellipse inscribed in the box, from angle `inicio` to `fin` in degrees,
// measured clockwise from 3 o'clock (y grows downward).
void sector(Imagen& img, double x0, double y0, double x1, double y1, double inicio, double fin,
            std::optional<Color> relleno, std::optional<Color> contorno = std::nullopt,
            int ancho = 1);

// Polygon, filled row by row between its edges' crossings as Pillow fills it (vertices cut to
// whole pixels).
void poligono(Imagen& img, const std::vector<Punto>& puntos, std::optional<Color> relleno,
              std::optional<Color> contorno = std::nullopt, int ancho = 1);

}  // namespace imagen
