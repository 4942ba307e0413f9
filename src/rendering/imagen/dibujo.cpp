#include "rendering/imagen/dibujo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace imagen {

namespace {

inline void poner(Imagen& img, int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= img.ancho || y >= img.alto) return;
    std::uint8_t* p = img.en(x, y);
    for (int k = 0; k < img.canales(); ++k) p[k] = c[k];
}

// Inclusive horizontal span.
void tramo(Imagen& img, int y, int xa, int xb, const Color& c) {
    if (y < 0 || y >= img.alto) return;
    xa = std::max(xa, 0);
    xb = std::min(xb, img.ancho - 1);
    if (xa > xb) return;
    const int n = img.canales();
    std::uint8_t* p = img.en(xa, y);
    if (n == 1) {
        std::fill(p, p + (xb - xa + 1), c[0]);
        return;
    }
    for (int x = xa; x <= xb; ++x, p += n)
        for (int k = 0; k < n; ++k) p[k] = c[k];
}

// Colours every pixel of the inclusive box whose centre satisfies `dentro`.
template <class P>
void rellenar_si(Imagen& img, int x0, int y0, int x1, int y1, const Color& c, P dentro) {
    for (int y = std::max(y0, 0); y <= std::min(y1, img.alto - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, img.ancho - 1); ++x)
            if (dentro(x, y)) poner(img, x, y, c);
}

// Ellipse of the inclusive box as a test on pixel centres, shrunk by `borde` pixels.
struct Elipse {
    double cx, cy, a, b;
    Elipse(double x0, double y0, double x1, double y1, double borde = 0)
        : cx((x0 + x1) / 2),
          cy((y0 + y1) / 2),
          a((x1 - x0 + 1) / 2 - borde),
          b((y1 - y0 + 1) / 2 - borde) {}
    bool contiene(double x, double y) const {
        if (a <= 0 || b <= 0) return false;
        const double u = (x - cx) / a, v = (y - cy) / b;
        return u * u + v * v <= 1.0;
    }
};

// Rounded rectangle as a test on pixel centres, shrunk by `borde` pixels.
struct Redondeado {
    double x0, y0, x1, y1, r;
    bool contiene(double x, double y) const {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        if (r <= 0) return true;
        const double cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
        const double cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
        // The corner's pixel centres strictly within r (r + 1) of the arc's centre: a radius of
        // 1 or 2 takes just the corner pixel, as a pie slice of that radius covers.
        const double dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy < r * (r + 1);
    }
};

// Left offset of each row's span in the filled ellipse inscribed in the inclusive box of
// a x b pixel steps (a + 1 columns, b + 1 rows), traced the way Pillow traces it so that our
// drawings keep its pixels: one quarter of the curve is walked in doubled coordinates from
// (a, b mod 2) to (a mod 2, b), each step taking whichever of up, up-left and left lands nearest
// the curve, and every row keeps its widest point. Row i spans margen[i] .. a - margen[i].
std::vector<int> margenes_elipse(int a, int b) {
    std::vector<int> margen(static_cast<std::size_t>(b) + 1, a / 2);
    const std::int64_t a2 = std::int64_t(a) * a, b2 = std::int64_t(b) * b, a2b2 = a2 * b2;
    auto desvio = [&](std::int64_t x, std::int64_t y) {
        const std::int64_t d = a2 * y * y + b2 * x * x - a2b2;
        return d < 0 ? -d : d;
    };
    int cx = a, cy = b % 2;
    for (;;) {
        // The doubled row cy stands for the rows (b - cy) / 2 and (b + cy) / 2.
        const int m = (a - cx) / 2;
        for (int fila : {(b - cy) / 2, (b + cy) / 2})
            margen[static_cast<std::size_t>(fila)] =
                std::min(margen[static_cast<std::size_t>(fila)], m);
        if (cx == a % 2 && cy == b) break;
        int nx = cx, ny = cy + 2;
        std::int64_t mejor = desvio(nx, ny);
        if (cx > 1) {
            if (const std::int64_t d = desvio(cx - 2, cy + 2); d < mejor)
                nx = cx - 2, ny = cy + 2, mejor = d;
            if (desvio(cx - 2, cy) < mejor) nx = cx - 2, ny = cy;
        }
        cx = nx;
        cy = ny;
    }
    return margen;
}

// The integer box Pillow draws an ellipse in: coordinates cut toward zero.
struct CajaEntera {
    int x0, y0, x1, y1;
    CajaEntera(double ax, double ay, double bx, double by)
        : x0(static_cast<int>(ax)),
          y0(static_cast<int>(ay)),
          x1(static_cast<int>(bx)),
          y1(static_cast<int>(by)) {}
    bool vacia() const { return x1 < x0 || y1 < y0 || (x1 == x0 && y1 == y0); }
};

// One sloped edge of a polygon on whole pixels, with the single-precision slope it is scanned
// with (the precision decides which pixel a crossing near a half rounds to).
struct Borde {
    int x0, y0, ymin, ymax;
    float dx;
    float en(int y) const { return static_cast<float>(y - y0) * dx + static_cast<float>(x0); }
};

// Nearest whole pixel, halves away from zero (the left end of a span) or toward it (the right).
int redondear_arriba(float f) {
    return static_cast<int>(f >= 0 ? std::floor(f + 0.5F) : -std::floor(std::fabs(f) + 0.5F));
}
int redondear_abajo(float f) {
    return static_cast<int>(f >= 0 ? std::ceil(f - 0.5F) : -std::ceil(std::fabs(f) - 0.5F));
}

// Filled polygon with Pillow's scan rules, so that shapes keep its pixels: vertices cut to whole
// pixels toward zero; flat edges drawn as they are; each row's crossings sorted and filled from
// the left one rounded up to the right one rounded down; an edge's lower end counts twice except
// on the last row; and where a sloped edge ends on an integer crossing shared with an earlier edge
// leaning the same way, that earlier slot takes the nearer edge of the adjacent row instead, so
// a sharp corner is not left one pixel short.
void rellenar_poligono(Imagen& img, const std::vector<Punto>& puntos, const Color& c) {
    std::vector<std::pair<int, int>> p;
    for (const auto& [x, y] : puntos) p.emplace_back(static_cast<int>(x), static_cast<int>(y));
    if (p.back() != p.front()) p.push_back(p.front());
    int ymin = img.alto - 1, ymax = 0;
    std::vector<Borde> bordes;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const auto [xa, ya] = p[i];
        const auto [xb, yb] = p[i + 1];
        ymin = std::min({ymin, ya, yb});
        ymax = std::max({ymax, ya, yb});
        if (ya == yb) {
            tramo(img, ya, std::min(xa, xb), std::max(xa, xb), c);
            continue;
        }
        bordes.push_back({xa, ya, std::min(ya, yb), std::max(ya, yb),
                          static_cast<float>(xb - xa) / static_cast<float>(yb - ya)});
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, img.alto);
    // Kept across rows: the corner step may write a slot beyond this row's crossings.
    std::vector<float> xx(2 * bordes.size() + 1, 0.0F);
    for (int y = ymin; y <= ymax; ++y) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < bordes.size(); ++i) {
            const Borde& b = bordes[i];
            if (y < b.ymin || y > b.ymax) continue;
            xx[j++] = b.en(y);
            if (y == b.ymax && y < ymax) {
                xx[j] = xx[j - 1];
                ++j;
            } else if (b.dx != 0 && std::round(xx[j - 1]) == xx[j - 1]) {
                for (std::size_t k = 0; k < i; ++k) {
                    const Borde& o = bordes[k];
                    if ((b.dx > 0 && o.dx <= 0) || (b.dx < 0 && o.dx >= 0)) continue;
                    const bool juntos =
                        (y == b.ymin && y == o.ymin) || (y == b.ymax && y == o.ymax);
                    if (!juntos || xx[j - 1] != o.en(y)) continue;
                    const int fila = y == ymax ? y - 1 : y + 1;
                    const float u = b.en(fila), v = o.en(fila);
                    if (y == b.ymax)
                        xx[k] = b.dx > 0 ? std::max(u, v) + 1 : std::min(u, v) - 1;
                    else
                        xx[k] = b.dx > 0 ? std::min(u, v) : std::max(u, v) + 1;
                    break;
                }
            }
        }
        std::sort(xx.begin(), xx.begin() + static_cast<std::ptrdiff_t>(j));
        for (std::size_t i = 1; i < j; i += 2)
            tramo(img, y, redondear_arriba(xx[i - 1]), redondear_abajo(xx[i]), c);
    }
}

}  // namespace

void linea(Imagen& img, double x0, double y0, double x1, double y1, Color color, int ancho) {
    if (ancho <= 1) {
        int xa = static_cast<int>(std::lround(x0)), ya = static_cast<int>(std::lround(y0));
        const int xb = static_cast<int>(std::lround(x1)), yb = static_cast<int>(std::lround(y1));
        const int dx = std::abs(xb - xa), dy = -std::abs(yb - ya);
        const int sx = xa < xb ? 1 : -1, sy = ya < yb ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            poner(img, xa, ya, color);
            if (xa == xb && ya == yb) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, xa += sx;
            if (e2 <= dx) err += dx, ya += sy;
        }
        return;
    }
    const double lx = x1 - x0, ly = y1 - y0, largo = std::hypot(lx, ly);
    if (largo == 0) {
        const double r = (ancho - 1) / 2.0;
        rectangulo(img, static_cast<int>(std::lround(x0 - r)),
                   static_cast<int>(std::lround(y0 - r)), static_cast<int>(std::lround(x0 + r)),
                   static_cast<int>(std::lround(y0 + r)), color);
        return;
    }
    // Half the width to each side of the centre line, measured between pixel centres.
    const double h = (ancho - 1) / 2.0, nx = -ly / largo * h, ny = lx / largo * h;
    poligono(img, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}},
             color);
}

void lineas(Imagen& img, const std::vector<Punto>& puntos, Color color, int ancho) {
    for (std::size_t i = 1; i < puntos.size(); ++i)
        linea(img, puntos[i - 1].first, puntos[i - 1].second, puntos[i].first, puntos[i].second,
              color, ancho);
}

void rectangulo(Imagen& img, int x0, int y0, int x1, int y1, std::optional<Color> relleno,
                std::optional<Color> contorno, int ancho) {
    if (x1 < x0 || y1 < y0) return;
    if (relleno)
        for (int y = y0; y <= y1; ++y) tramo(img, y, x0, x1, *relleno);
    if (contorno && ancho > 0)
        for (int y = y0; y <= y1; ++y) {
            if (y < y0 + ancho || y > y1 - ancho) {
                tramo(img, y, x0, x1, *contorno);
            } else {
                tramo(img, y, x0, std::min(x1, x0 + ancho - 1), *contorno);
                tramo(img, y, std::max(x0, x1 - ancho + 1), x1, *contorno);
            }
        }
}

void rectangulo_redondeado(Imagen& img, int x0, int y0, int x1, int y1, int radio,
                           std::optional<Color> relleno, std::optional<Color> contorno, int ancho) {
    if (x1 < x0 || y1 < y0) return;
    if (relleno) {
        // Corners are quarters of the ellipse in a box of twice the radius; a radius that
        // reaches across the shape joins its corners, down to a whole ellipse.
        int d = std::max(0, 2 * radio);
        const bool junto_x = d >= x1 - x0;
        if (junto_x) d = x1 - x0;
        const bool junto_y = d >= y1 - y0;
        if (junto_y) d = y1 - y0;
        if (junto_x && junto_y) {
            elipse(img, x0, y0, x1, y1, relleno);
        } else if (d == 0) {
            rectangulo(img, x0, y0, x1, y1, relleno);
        } else {
            const std::vector<int> margen = margenes_elipse(d, d);
            const int r = d / 2;
            for (int y = y0; y <= y1; ++y) {
                const int i = y < y0 + r ? y - y0 : y > y1 - r ? y - (y1 - d) : -1;
                const int m = i < 0 ? 0 : margen[static_cast<std::size_t>(i)];
                tramo(img, y, x0 + m, x1 - m, *relleno);
            }
        }
    }
    radio = std::clamp(radio, 0, std::min(x1 - x0, y1 - y0) / 2);
    const Redondeado fuera{double(x0), double(y0), double(x1), double(y1), double(radio)};
    if (contorno && ancho > 0) {
        const Redondeado dentro{double(x0 + ancho), double(y0 + ancho), double(x1 - ancho),
                                double(y1 - ancho), double(std::max(0, radio - ancho))};
        rellenar_si(img, x0, y0, x1, y1, *contorno,
                    [&](int x, int y) { return fuera.contiene(x, y) && !dentro.contiene(x, y); });
    }
}

void elipse(Imagen& img, double x0, double y0, double x1, double y1, std::optional<Color> relleno,
            std::optional<Color> contorno, int ancho) {
    if (relleno) {
        const CajaEntera c(x0, y0, x1, y1);
        if (!c.vacia()) {
            const std::vector<int> margen = margenes_elipse(c.x1 - c.x0, c.y1 - c.y0);
            for (int y = std::max(c.y0, 0); y <= std::min(c.y1, img.alto - 1); ++y) {
                const int m = margen[static_cast<std::size_t>(y - c.y0)];
                tramo(img, y, c.x0 + m, c.x1 - m, *relleno);
            }
        }
    }
    if (contorno && ancho > 0) {
        const int bx0 = static_cast<int>(std::floor(x0)), by0 = static_cast<int>(std::floor(y0));
        const int bx1 = static_cast<int>(std::ceil(x1)), by1 = static_cast<int>(std::ceil(y1));
        const Elipse fuera(x0, y0, x1, y1);
        const Elipse dentro(x0, y0, x1, y1, ancho);
        rellenar_si(img, bx0, by0, bx1, by1, *contorno,
                    [&](int x, int y) { return fuera.contiene(x, y) && !dentro.contiene(x, y); });
    }
}

bool elipse_cubre(double x0, double y0, double x1, double y1, int ancho, int alto) {
    // Spans narrow away from the middle row: the image's first and last rows are the narrowest.
    const CajaEntera c(x0, y0, x1, y1);
    if (ancho <= 0 || alto <= 0 || c.vacia() || c.y0 > 0 || c.y1 < alto - 1) return false;
    const std::vector<int> margen = margenes_elipse(c.x1 - c.x0, c.y1 - c.y0);
    for (int y : {0, alto - 1}) {
        const int m = margen[static_cast<std::size_t>(y - c.y0)];
        if (c.x0 + m > 0 || c.x1 - m < ancho - 1) return false;
    }
    return true;
}

void sector(Imagen& img, double x0, double y0, double x1, double y1, double inicio, double fin,
            std::optional<Color> relleno, std::optional<Color> contorno, int ancho) {
    while (fin < inicio) fin += 360;
    const bool completo = fin - inicio >= 360;
    inicio = std::fmod(inicio, 360.0);
    if (inicio < 0) inicio += 360;
    const double barrido = std::min(fin - inicio, 360.0);
    const Elipse e(x0, y0, x1, y1);
    auto en_angulo = [&](double x, double y) {
        if (completo) return true;
        double ang = std::atan2((y - e.cy) / e.b, (x - e.cx) / e.a) * 180.0 / std::numbers::pi;
        if (ang < 0) ang += 360;
        double d = ang - inicio;
        if (d < 0) d += 360;
        return d <= barrido || (x == e.cx && y == e.cy);
    };
    const int bx0 = static_cast<int>(std::floor(x0)), by0 = static_cast<int>(std::floor(y0));
    const int bx1 = static_cast<int>(std::ceil(x1)), by1 = static_cast<int>(std::ceil(y1));
    if (relleno)
        rellenar_si(img, bx0, by0, bx1, by1, *relleno,
                    [&](int x, int y) { return e.contiene(x, y) && en_angulo(x, y); });
    if (contorno && ancho > 0) {
        const Elipse dentro(x0, y0, x1, y1, ancho);
        rellenar_si(img, bx0, by0, bx1, by1, *contorno, [&](int x, int y) {
            return e.contiene(x, y) && !dentro.contiene(x, y) && en_angulo(x, y);
        });
        if (!completo)
            for (double a : {inicio, inicio + barrido}) {
                const double r = a * std::numbers::pi / 180.0;
                linea(img, e.cx, e.cy, e.cx + std::cos(r) * (e.a - 0.5),
                      e.cy + std::sin(r) * (e.b - 0.5), *contorno, ancho);
            }
    }
}

void poligono(Imagen& img, const std::vector<Punto>& puntos, std::optional<Color> relleno,
              std::optional<Color> contorno, int ancho) {
    if (puntos.empty()) return;
    if (relleno && puntos.size() >= 3) rellenar_poligono(img, puntos, *relleno);
    if (contorno && ancho > 0) {
        std::vector<Punto> cerrado = puntos;
        cerrado.push_back(puntos[0]);
        lineas(img, cerrado, *contorno, ancho);
    }
}

}  // namespace imagen
