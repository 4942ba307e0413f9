#include "rendering/imagen/remuestreo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/paralelo.hpp"

namespace imagen {

namespace {

// Fixed-point coefficients: 22 fractional bits leave room for 8-bit sums of negative lobes.
constexpr int BITS = 22;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos3(double x) {
    return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// Taps of one output coordinate: first input index and its weights.
struct Pesos {
    int tam = 0;              // taps per output
    std::vector<int> inicio;  // first input index per output
    std::vector<int> cuenta;  // taps used per output
    std::vector<int> k;       // tam weights per output
};

// Weights mapping `entrada` samples onto `salida` samples (outputs [o0, o1) only). The
// support grows with the reduction factor, so a reduction averages every input sample.
Pesos calcular_pesos(int entrada, int salida, int o0, int o1) {
    const double escala = static_cast<double>(entrada) / salida;
    const double fescala = std::max(escala, 1.0);
    const double soporte = 3.0 * fescala;
    Pesos p;
    p.tam = static_cast<int>(std::ceil(soporte)) * 2 + 1;
    const int n = o1 - o0;
    p.inicio.resize(n);
    p.cuenta.resize(n);
    p.k.assign(static_cast<std::size_t>(n) * p.tam, 0);
    std::vector<double> w(p.tam);
    for (int i = 0; i < n; ++i) {
        const double centro = (o0 + i + 0.5) * escala;
        const int xmin = std::max(static_cast<int>(centro - soporte + 0.5), 0);
        const int xmax = std::min(static_cast<int>(centro + soporte + 0.5), entrada) - xmin;
        double suma = 0;
        int m = std::min(xmax, p.tam);
        for (int x = 0; x < m; ++x) {
            w[x] = lanczos3((x + xmin - centro + 0.5) / fescala);
            suma += w[x];
        }
        for (int x = 0; x < m; ++x) {
            const double c = suma != 0 ? w[x] / suma : w[x];
            p.k[static_cast<std::size_t>(i) * p.tam + x] =
                static_cast<int>(c < 0 ? -0.5 + c * (1 << BITS) : 0.5 + c * (1 << BITS));
        }
        p.inicio[i] = xmin;
        p.cuenta[i] = std::max(m, 0);
    }
    return p;
}

// One output row of the horizontal pass, for `c` channels.
template <int c>
FONDALIA_VECTORIAL void fila_horizontal(const std::uint8_t* s, std::uint8_t* d, int ancho,
                                        const Pesos& p) {
    for (int x = 0; x < ancho; ++x) {
        const int* k = &p.k[static_cast<std::size_t>(x) * p.tam];
        const std::uint8_t* q = s + static_cast<std::size_t>(p.inicio[x]) * c;
        // 8-bit samples times 22-bit weights whose magnitudes sum to about 1 stay within int.
        int acc[c];
        for (int ch = 0; ch < c; ++ch) acc[ch] = 1 << (BITS - 1);
        for (int t = 0; t < p.cuenta[x]; ++t, q += c)
            for (int ch = 0; ch < c; ++ch) acc[ch] += q[ch] * k[t];
        for (int ch = 0; ch < c; ++ch) {
            const int v = acc[ch] >> BITS;
            d[x * c + ch] = v < 0 ? 0 : v > 255 ? 255 : static_cast<std::uint8_t>(v);
        }
    }
}

// Horizontal pass over input rows [f0, f1).
Imagen horizontal(const Imagen& img, int ancho, int f0, int f1) {
    const Pesos p = calcular_pesos(img.ancho, ancho, 0, ancho);
    Imagen out = sin_rellenar(ancho, f1 - f0, img.modo);
    en_paralelo(f1 - f0, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            switch (img.canales()) {
                case 1:
                    fila_horizontal<1>(img.fila(f0 + y), out.fila(y), ancho, p);
                    break;
                case 3:
                    fila_horizontal<3>(img.fila(f0 + y), out.fila(y), ancho, p);
                    break;
                default:
                    fila_horizontal<4>(img.fila(f0 + y), out.fila(y), ancho, p);
                    break;
            }
        }
    });
    return out;
}

// acc += s * w over a row (8-bit samples times 22-bit weights summed over few taps stay
// within int).
FONDALIA_VECTORIAL void acumular(int* acc, const std::uint8_t* s, int w, int n) {
    for (int i = 0; i < n; ++i) acc[i] += s[i] * w;
}

FONDALIA_VECTORIAL void volcar(std::uint8_t* d, const int* acc, int n) {
    for (int i = 0; i < n; ++i) {
        const int v = acc[i] >> BITS;
        d[i] = v < 0 ? 0 : v > 255 ? 255 : static_cast<std::uint8_t>(v);
    }
}

// Vertical pass: output rows [o0, o1) of height `alto`; `img` holds input rows from `desde`.
Imagen vertical(const Imagen& img, int alto_entrada, int desde, int alto, int o0, int o1) {
    const Pesos p = calcular_pesos(alto_entrada, alto, o0, o1);
    const int fila = img.ancho * img.canales();
    Imagen out = sin_rellenar(img.ancho, o1 - o0, img.modo);
    en_paralelo(o1 - o0, [&](int a, int b) {
        std::vector<int> acc(fila);
        for (int y = a; y < b; ++y) {
            std::fill(acc.begin(), acc.end(), 1 << (BITS - 1));
            const int* k = &p.k[static_cast<std::size_t>(y) * p.tam];
            for (int t = 0; t < p.cuenta[y]; ++t)
                acumular(acc.data(), img.fila(p.inicio[y] + t - desde), k[t], fila);
            volcar(out.fila(y), acc.data(), fila);
        }
    });
    return out;
}

// Input rows [desde, hasta) that output rows [fila0, fila1) of a resize to height `alto` read.
std::pair<int, int> filas_leidas(int alto_entrada, int alto, int fila0, int fila1) {
    const Pesos p = calcular_pesos(alto_entrada, alto, fila0, fila1);
    int desde = alto_entrada, hasta = 0;
    for (std::size_t i = 0; i < p.inicio.size(); ++i) {
        desde = std::min(desde, p.inicio[i]);
        hasta = std::max(hasta, p.inicio[i] + p.cuenta[i]);
    }
    return {desde, hasta};
}

// Checks the sizes, clamps the wanted output rows [fila0, fila1) and gives the input rows that
// they read.
std::pair<int, int> preparar(const Imagen& img, int ancho, int alto, int& fila0, int& fila1) {
    if (ancho <= 0 || alto <= 0 || img.vacia())
        throw std::invalid_argument("redimensionar: tamano vacio");
    fila0 = std::clamp(fila0, 0, alto);
    fila1 = std::clamp(fila1, fila0, alto);
    return filas_leidas(img.alto, alto, fila0, fila1);
}

}  // namespace

Imagen redimensionar_filas(const Imagen& img, int ancho, int alto, int fila0, int fila1) {
    const auto [desde, hasta] = preparar(img, ancho, alto, fila0, fila1);
    if (desde >= hasta) return nueva(ancho, fila1 - fila0, img.modo);
    const bool igual_ancho = ancho == img.ancho;
    const bool igual_alto = alto == img.alto;
    if (igual_ancho && igual_alto) return region(img, {0, fila0, ancho, fila1});
    if (igual_alto) return horizontal(img, ancho, fila0, fila1);
    if (igual_ancho) return vertical(img, img.alto, 0, alto, fila0, fila1);
    // A reduction in height runs the (vectorised) vertical pass first, on the many input rows,
    // leaving the slower horizontal pass only the few output rows.
    if (alto < img.alto) {
        const Imagen v = vertical(img, img.alto, 0, alto, fila0, fila1);
        return horizontal(v, ancho, 0, v.alto);
    }
    // Horizontal first: the vertical pass then works on the narrower or wider rows only once.
    const Imagen h = horizontal(img, ancho, desde, hasta);
    return vertical(h, img.alto, desde, alto, fila0, fila1);
}

Imagen redimensionar_desenfocado(const Imagen& img, int ancho, int alto, int fila0, int fila1,
                                 double radio) {
    const auto [desde, hasta] = preparar(img, ancho, alto, fila0, fila1);
    if (desde >= hasta) return nueva(ancho, fila1 - fila0, img.modo);
    // The row blur acts along x only, so it commutes with the vertical pass: it runs on the
    // input rows that the crop reads (a few hundred) instead of on every output row.
    Imagen h = ancho == img.ancho ? region(img, {0, desde, ancho, hasta})
                                  : horizontal(img, ancho, desde, hasta);
    desenfocar_filas_en(h, radio);
    Imagen out = alto == img.alto ? region(h, {0, fila0 - desde, ancho, fila1 - desde})
                                  : vertical(h, img.alto, desde, alto, fila0, fila1);
    desenfocar_columnas_en(out, radio);
    return out;
}

Imagen redimensionar(const Imagen& img, int ancho, int alto) {
    return redimensionar_filas(img, ancho, alto, 0, alto);
}

}  // namespace imagen
