#include "rendering/imagen/dibujo.hpp"

#include <algorithm>
#include <cmath>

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
    radio = std::clamp(radio, 0, std::min(x1 - x0, y1 - y0) / 2);
    const Redondeado fuera{double(x0), double(y0), double(x1), double(y1), double(radio)};
    if (relleno)
        rellenar_si(img, x0, y0, x1, y1, *relleno,
                    [&](int x, int y) { return fuera.contiene(x, y); });
    if (contorno && ancho > 0) {
        const Redondeado dentro{double(x0 + ancho), double(y0 + ancho), double(x1 - ancho),
                                double(y1 - ancho), double(std::max(0, radio - ancho))};
        rellenar_si(img, x0, y0, x1, y1, *contorno,
                    [&](int x, int y) { return fuera.contiene(x, y) && !dentro.contiene(x, y); });
    }
}

void elipse(Imagen& img, double x0, double y0, double x1, double y1, std::optional<Color> relleno,
            std::optional<Color> contorno, int ancho) {
    const Elipse fuera(x0, y0, x1, y1);
    const int bx0 = static_cast<int>(std::floor(x0)), by0 = static_cast<int>(std::floor(y0));
    const int bx1 = static_cast<int>(std::ceil(x1)), by1 = static_cast<int>(std::ceil(y1));
    if (relleno) {
        // Row by row: the span of a row is solved directly (the vignette's ellipse is huge).
        for (int y = std::max(by0, 0); y <= std::min(by1, img.alto - 1); ++y) {
            const double v = (y - fuera.cy) / fuera.b;
            if (v * v > 1 || fuera.a <= 0) continue;
            const double m = fuera.a * std::sqrt(1 - v * v);
            tramo(img, y, static_cast<int>(std::ceil(fuera.cx - m)),
                  static_cast<int>(std::floor(fuera.cx + m)), *relleno);
        }
    }
    if (contorno && ancho > 0) {
        const Elipse dentro(x0, y0, x1, y1, ancho);
        rellenar_si(img, bx0, by0, bx1, by1, *contorno,
                    [&](int x, int y) { return fuera.contiene(x, y) && !dentro.contiene(x, y); });
    }
}

bool elipse_cubre(double x0, double y0, double x1, double y1, int ancho, int alto) {
    // The ellipse is convex: holding the four corner pixels, it holds every pixel between them.
    const Elipse e(x0, y0, x1, y1);
    return ancho > 0 && alto > 0 && e.contiene(0, 0) && e.contiene(ancho - 1, 0) &&
           e.contiene(0, alto - 1) && e.contiene(ancho - 1, alto - 1);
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
        double ang = std::atan2((y - e.cy) / e.b, (x - e.cx) / e.a) * 180.0 / M_PI;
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
                const double r = a * M_PI / 180.0;
                linea(img, e.cx, e.cy, e.cx + std::cos(r) * (e.a - 0.5),
                      e.cy + std::sin(r) * (e.b - 0.5), *contorno, ancho);
            }
    }
}

void poligono(Imagen& img, const std::vector<Punto>& puntos, std::optional<Color> relleno,
              std::optional<Color> contorno, int ancho) {
    if (puntos.empty()) return;
    if (relleno && puntos.size() >= 3) {
        double ymin = puntos[0].second, ymax = ymin;
        for (const auto& p : puntos)
            ymin = std::min(ymin, p.second), ymax = std::max(ymax, p.second);
        std::vector<double> cortes;
        for (int y = std::max(0, static_cast<int>(std::ceil(ymin)));
             y <= std::min<double>(img.alto - 1, ymax); ++y) {
            cortes.clear();
            for (std::size_t i = 0; i < puntos.size(); ++i) {
                const auto& [xa, ya] = puntos[i];
                const auto& [xb, yb] = puntos[(i + 1) % puntos.size()];
                // Half-open in y so that a vertex shared by two edges counts once.
                if ((ya <= y && yb > y) || (yb <= y && ya > y))
                    cortes.push_back(xa + (y - ya) * (xb - xa) / (yb - ya));
            }
            std::sort(cortes.begin(), cortes.end());
            for (std::size_t i = 0; i + 1 < cortes.size(); i += 2)
                tramo(img, y, static_cast<int>(std::lround(cortes[i])),
                      static_cast<int>(std::lround(cortes[i + 1])), *relleno);
        }
        // The edges belong to the shape too (bottom rows and vertices included).
        std::vector<Punto> cerrado = puntos;
        cerrado.push_back(puntos[0]);
        lineas(img, cerrado, *relleno, 1);
    }
    if (contorno && ancho > 0) {
        std::vector<Punto> cerrado = puntos;
        cerrado.push_back(puntos[0]);
        lineas(img, cerrado, *contorno, ancho);
    }
}

}  // namespace imagen
