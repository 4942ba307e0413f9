// Layout of the word cloud: word sizes from weights, the word field, the ink estimate that picks
// the base scale, and the stretched Archimedean spiral that places the words. Pure arithmetic
// over measured ink boxes; the drawing lives in sopa.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "rendering/modos_caja.hpp"

namespace modos {

inline constexpr int PASOS_ESPIRAL = 16000;
inline constexpr double ANGULO_PASO = 0.13;  // rad per step
inline constexpr double RADIO_POR_RAD = 2.3;
inline constexpr int MARGEN_X = 6, MARGEN_Y = 5;
inline constexpr double TINTA_BUSCADA = 0.52;
inline constexpr std::array<double, 6> ESCALAS = {1.15, 1.0, 0.88, 0.78, 0.68, 0.58};

// Ink box of a text measured from a drawing origin at (0, 0), y = 0 the top of the line.
struct Tinta {
    int izq = 0, arr = 0, der = 0, aba = 0;
    int ancho() const { return der - izq; }
    int alto() const { return aba - arr; }
};

// Measures the upper-cased text in the word typeface at a pixel size.
using MedirPalabra = std::function<Tinta(const std::string& texto, int tam)>;

// rel = ((weight - lightest) / range) ^ 0.72 for every weight; all equal gives 0 everywhere.
std::vector<double> relativos(const std::vector<double>& pesos);

// Size of a word at a scale: long words (over 12 characters) are damped, 11 px at least.
int tam_palabra(double rel, double escala, std::size_t caracteres);

// Number of Unicode characters in UTF-8 text.
std::size_t caracteres_utf8(const std::string& s);

// The word field: 0.86 of the area above the caption strip, centred.
struct Campo {
    double cx = 0, cy = 0;  // centre of the area above the strip
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double ancho() const { return x1 - x0; }
    double alto() const { return y1 - y0; }
    double proporcion() const { return ancho() / alto(); }
};
Campo campo_de(const imagen::Caja& area, bool con_titulo);

// sqrt(field area * 0.52 / ink), 1 without ink, clamped into [0.4, 3].
double escala_base(double area_campo, double tinta);

struct Colocada {
    std::size_t indice = 0;  // index in the input list (sets tone and softness)
    std::string texto;       // upper-cased
    int tam = 0;
    Tinta tinta;
    int x = 0, y = 0;  // top-left of the ink
};

// Places the words in input order along the spiral at one scale; words that find no room are
// skipped. `textos` are upper-cased.
std::vector<Colocada> repartir(const std::vector<std::string>& textos,
                               const std::vector<double>& rel, double escala, const Campo& campo,
                               const MedirPalabra& medir);

// Tries the six scales around the ink-estimated base and keeps the one placing most words
// (larger on a tie), stopping at the first that places all.
std::vector<Colocada> mejor_reparto(const std::vector<std::string>& textos,
                                    const std::vector<double>& rel, const Campo& campo,
                                    const MedirPalabra& medir);

// Colour of word i of n: the first three in the darkened accent, the rest greyer further down.
imagen::Color tono_palabra(std::size_t i, std::size_t n, const imagen::Color& acento);

// Blur radius of word i of n; below 0.2 the word is drawn sharp.
double suavidad_palabra(std::size_t i, std::size_t n);

}  // namespace modos
