/*
 * Turns weights into word sizes and finds each word a place where its box overlaps no other.
 * mejor_reparto measures the ink at nominal size to get a base scale, then runs repartir at
 * several multiples of it. Each run starts with an empty grid of occupied boxes and walks every
 * word outward from the centre, so earlier words get the middle. Tone and softness depend only on
 * a word's input index, not on where it landed.
 */
#include "rendering/sopa_disposicion.hpp"

#include <algorithm>
#include <cmath>

namespace modos {

// Weights 10, 5 and 0 give 1, 0.607 and 0: the exponent below 1 lifts the middle ones.
std::vector<double> relativos(const std::vector<double>& pesos) {
    std::vector<double> rel(pesos.size(), 0.0);
    if (pesos.empty()) return rel;
    const double liviano = *std::min_element(pesos.begin(), pesos.end());
    double pesado = *std::max_element(pesos.begin(), pesos.end());
    if (pesado == 0) pesado = 1;
    double rango = pesado - liviano;
    // With equal weights the numerators are all 0, so this divisor only has to be nonzero.
    if (rango == 0) rango = pesado;
    if (rango == 0) rango = 1;
    for (std::size_t i = 0; i < pesos.size(); ++i)
        rel[i] = std::pow(std::max(0.0, (pesos[i] - liviano) / rango), 0.72);
    return rel;
}

int tam_palabra(double rel, double escala, std::size_t caracteres) {
    // At rel 1 and scale 1 a word gets 126; with 24 characters it shrinks by 0.5 ^ 0.3 to 102.
    int tam = static_cast<int>(std::trunc((15 + 111 * rel) * escala));
    if (caracteres > 12) tam = static_cast<int>(std::trunc(tam * std::pow(12.0 / caracteres, 0.3)));
    return std::max(11, tam);
}

std::size_t caracteres_utf8(const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter
    // counts once.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

Campo campo_de(const imagen::Caja& area, bool con_titulo) {
    const double x0 = area.x0, y0 = area.y0, x1 = area.x1;
    const double y1 = area.y1 - (con_titulo ? 76 : 10);
    Campo c;
    c.cx = (x0 + x1) / 2;
    c.cy = (y0 + y1) / 2;
    const double medio_ancho = (x1 - x0) * 0.86 / 2, medio_alto = (y1 - y0) * 0.86 / 2;
    c.x0 = c.cx - medio_ancho;
    c.x1 = c.cx + medio_ancho;
    c.y0 = c.cy - medio_alto;
    c.y1 = c.cy + medio_alto;
    return c;
}

double escala_base(double area_campo, double tinta) {
    // Ink area grows with the square of the font size, hence the root: a field of 1,000,000 and
    // ink of 130,000 give sqrt(4) = 2.
    const double base = tinta > 0 ? std::sqrt(area_campo * TINTA_BUSCADA / tinta) : 1.0;
    return std::clamp(base, 0.4, 3.0);
}

namespace {

// Boxes that only touch do not overlap.
bool se_pisan(const imagen::Caja& a, const imagen::Caja& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Occupied boxes bucketed on a coarse grid over the field, so that a candidate is tested only
// against its neighbours; the answer is the same as testing every box.
class Ocupadas {
  public:
    explicit Ocupadas(const Campo& campo)
        : ox_(static_cast<int>(std::floor(campo.x0))),
          oy_(static_cast<int>(std::floor(campo.y0))),
          columnas_(std::max(1, static_cast<int>(campo.ancho()) / CELDA + 2)),
          filas_(std::max(1, static_cast<int>(campo.alto()) / CELDA + 2)),
          celdas_(static_cast<std::size_t>(columnas_) * filas_) {}

    bool libre(const imagen::Caja& r) {
        // Neighbouring spiral steps tend to hit the same box, so the last one hit is tried first.
        // It is kept as an index, which stays valid when cajas_ grows.
        if (ultima_ >= 0 && se_pisan(r, cajas_[ultima_])) return false;
        // The right and bottom edges are exclusive, hence the - 1.
        const int c0 = col(r.x0), c1 = col(r.x1 - 1), f0 = fil(r.y0), f1 = fil(r.y1 - 1);
        for (int f = f0; f <= f1; ++f)
            for (int c = c0; c <= c1; ++c)
                for (int j : celdas_[static_cast<std::size_t>(f) * columnas_ + c])
                    if (se_pisan(r, cajas_[j])) {
                        ultima_ = j;
                        return false;
                    }
        return true;
    }

    void agregar(const imagen::Caja& r) {
        const int j = static_cast<int>(cajas_.size());
        cajas_.push_back(r);
        for (int f = fil(r.y0); f <= fil(r.y1 - 1); ++f)
            for (int c = col(r.x0); c <= col(r.x1 - 1); ++c)
                celdas_[static_cast<std::size_t>(f) * columnas_ + c].push_back(j);
    }

  private:
    static constexpr int CELDA = 48;
    // Positions outside the grid fall into its edge cells, in agregar and libre alike, so two
    // overlapping boxes still share a cell.
    int col(int x) const { return std::clamp((x - ox_) / CELDA, 0, columnas_ - 1); }
    int fil(int y) const { return std::clamp((y - oy_) / CELDA, 0, filas_ - 1); }
    // Must stay declared before celdas_, whose initialiser uses the column and row counts.
    int ox_, oy_, columnas_, filas_;
    std::vector<std::vector<int>> celdas_;
    std::vector<imagen::Caja> cajas_;
    int ultima_ = -1;
};

}  // namespace

std::vector<Colocada> repartir(const std::vector<std::string>& textos,
                               const std::vector<double>& rel, double escala, const Campo& campo,
                               const MedirPalabra& medir) {
    std::vector<Colocada> puestas;
    Ocupadas ocupadas(campo);
    const double prop = campo.proporcion();
    // Past this radius every step of the spiral leaves the field, so the rest of the 16000
    // steps could not place the word; stopping there changes no result.
    const double medio_x = campo.ancho() / 2 + 2, medio_y = campo.alto() / 2 + 2;
    // Horizontal distance is divided by prop because the spiral is stretched by it in x.
    const double radio_max = std::hypot(medio_x / prop, medio_y) + 2;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        const int tam = tam_palabra(rel[i], escala, caracteres_utf8(textos[i]));
        const Tinta t = medir(textos[i], tam);
        const int w = t.ancho(), h = t.alto();
        if (w > campo.ancho()) continue;
        for (int k = 0; k < PASOS_ESPIRAL; ++k) {
            // Turns lie about 14.5 px apart vertically (2.3 * 2 pi), and prop times that
            // horizontally; step 0 is the exact centre.
            const double a = ANGULO_PASO * k, rho = RADIO_POR_RAD * a;
            if (rho > radio_max) break;
            const int px =
                static_cast<int>(std::trunc(campo.cx + rho * std::cos(a) * prop - w / 2.0));
            const int py = static_cast<int>(std::trunc(campo.cy + rho * std::sin(a) - h / 2.0));
            // Stored and candidate boxes both carry the margin, so inks stay at least 12 px apart
            // sideways or 10 px vertically.
            const imagen::Caja caja{px - MARGEN_X, py - MARGEN_Y, px + w + MARGEN_X,
                                    py + h + MARGEN_Y};
            if (caja.x0 < campo.x0 || caja.y0 < campo.y0 || caja.x1 > campo.x1 ||
                caja.y1 > campo.y1)
                continue;
            if (!ocupadas.libre(caja)) continue;
            ocupadas.agregar(caja);
            // Keeps the input index, so a skipped word does not shift the tone of later ones.
            puestas.push_back({i, textos[i], tam, t, px, py});
            break;
        }
    }
    return puestas;
}

std::vector<Colocada> mejor_reparto(const std::vector<std::string>& textos,
                                    const std::vector<double>& rel, const Campo& campo,
                                    const MedirPalabra& medir) {
    double tinta = 0;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        const Tinta t =
            medir(textos[i], std::max(8, static_cast<int>(std::trunc(15 + 111 * rel[i]))));
        tinta += static_cast<double>(t.ancho()) * t.alto();
    }
    // The clamp limits only the base: with base 3 the first try runs at 3.45.
    const double base = escala_base(campo.ancho() * campo.alto(), tinta);
    std::vector<Colocada> mejor;
    bool primero = true;
    for (double f : ESCALAS) {
        auto r = repartir(textos, rel, base * f, campo, medir);
        // Scales run from large to small, so the strict comparison keeps the larger one on a tie.
        if (primero || r.size() > mejor.size()) mejor = std::move(r);
        primero = false;
        if (mejor.size() == textos.size()) break;
    }
    return mejor;
}

imagen::Color tono_palabra(std::size_t i, std::size_t n, const imagen::Color& acento) {
    if (i < 3)
        return imagen::rgb(static_cast<int>(acento[0] * 0.72), static_cast<int>(acento[1] * 0.72),
                           static_cast<int>(acento[2] * 0.72));
    // With n = 20, word 3 gets grey 138 and word 19 gets 79, with blue 5 higher.
    const int g = static_cast<int>(std::trunc(150 - 74.0 * i / std::max<std::size_t>(1, n)));
    return imagen::rgb(g, g, std::min(255, g + 5));
}

double suavidad_palabra(std::size_t i, std::size_t n) {
    // Dividing by n - 1 gives the last word the full 1.4; for n of 0 or 1 the divisor is 1,
    // avoiding unsigned wrap and division by zero.
    return 1.4 * i / static_cast<double>(std::max<std::size_t>(1, n - (n > 0 ? 1 : 0)));
}

}  // namespace modos
