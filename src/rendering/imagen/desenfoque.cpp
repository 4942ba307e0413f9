#include "rendering/imagen/desenfoque.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rendering/imagen/paralelo.hpp"

namespace imagen {

namespace {

constexpr int PASADAS = 3;

// Box radius (integer part + fraction) whose PASADAS repetitions have the variance of a
// Gaussian of standard deviation `sigma` (Gwosdek et al., "Theoretical foundations of Gaussian
// convolution by extended box filtering").
double radio_caja(double sigma) {
    const double s2 = sigma * sigma / PASADAS;
    const double L = std::sqrt(12.0 * s2 + 1.0);
    const double l = std::floor((L - 1.0) / 2.0);
    double a = (2 * l + 1) * (l * (l + 1) - 3 * s2);
    a /= 6 * (s2 - (l + 1) * (l + 1));
    return l + a;
}

// Fixed-point weights of an extended box: `ww` for the 2l+1 full taps, `fw` for the two
// fractional end taps, on a scale of 2^24.
// (2l + 1) * ww + 2 * fw = 2^24, so 8-bit sums times these weights stay below 2^32.
struct Caja1D {
    int l;
    std::uint32_t ww, fw;
};

Caja1D caja_de(double r) {
    Caja1D c;
    c.l = static_cast<int>(r);
    c.ww = static_cast<std::uint32_t>(static_cast<float>(1 << 24) / static_cast<float>(r * 2 + 1));
    c.fw = ((1u << 24) - (static_cast<std::uint32_t>(c.l) * 2 + 1) * c.ww) / 2;
    return c;
}

inline int pinza(int i, int n) {
    return i < 0 ? 0 : i >= n ? n - 1 : i;
}

// One pass down a band of `ancho` bytes per row and `filas` rows, stored contiguously.
FONDALIA_VECTORIAL void pasada_banda(const std::uint8_t* in, std::uint8_t* out, int ancho,
                                     int filas, const Caja1D& k, std::uint32_t* acc) {
    auto fila = [&](int y) { return in + static_cast<std::size_t>(pinza(y, filas)) * ancho; };
    std::fill(acc, acc + ancho, 0u);
    for (int j = -k.l; j <= k.l; ++j) {
        const std::uint8_t* f = fila(j);
        for (int i = 0; i < ancho; ++i) acc[i] += f[i];
    }
    for (int y = 0; y < filas; ++y) {
        const std::uint8_t* a = fila(y - k.l - 1);
        const std::uint8_t* b = fila(y + k.l + 1);
        const std::uint8_t* sale = fila(y - k.l);
        std::uint8_t* o = out + static_cast<std::size_t>(y) * ancho;
        for (int i = 0; i < ancho; ++i) {
            o[i] = static_cast<std::uint8_t>(
                (acc[i] * k.ww + static_cast<std::uint64_t>(a[i] + b[i]) * k.fw + (1u << 23)) >>
                24);
            acc[i] += b[i] - sale[i];
        }
    }
}

// Bytes of each row that one column band takes: small enough for the band to stay in cache.
constexpr int BANDA = 64;

}  // namespace

int alcance_desenfoque(double radio) {
    if (radio <= 0) return 0;
    return PASADAS * (static_cast<int>(radio_caja(radio)) + 1) + 1;
}

void desenfocar_filas_en(Imagen& img, double radio) {
    if (radio <= 0 || img.vacia()) return;
    const Caja1D k = caja_de(radio_caja(radio));
    const int c = img.canales();
    // Blocks of rows are transposed so that x runs down a band, blurred like columns
    // (several rows at once, vectorisable), and transposed back.
    const int por_bloque = std::max(1, BANDA / c);
    const int bloques = (img.alto + por_bloque - 1) / por_bloque;
    en_paralelo(
        bloques,
        [&](int b0, int b1) {
            std::vector<std::uint8_t> a(static_cast<std::size_t>(BANDA) * img.ancho), b(a.size());
            std::uint32_t acc[BANDA];
            for (int bloque = b0; bloque < b1; ++bloque) {
                const int y0 = bloque * por_bloque, filas = std::min(por_bloque, img.alto - y0),
                          ancho = filas * c;
                for (int r = 0; r < filas; ++r) {
                    const std::uint8_t* f = img.fila(y0 + r);
                    for (int x = 0; x < img.ancho; ++x)
                        for (int ch = 0; ch < c; ++ch)
                            a[static_cast<std::size_t>(x) * ancho + r * c + ch] = f[x * c + ch];
                }
                pasada_banda(a.data(), b.data(), ancho, img.ancho, k, acc);
                pasada_banda(b.data(), a.data(), ancho, img.ancho, k, acc);
                pasada_banda(a.data(), b.data(), ancho, img.ancho, k, acc);
                for (int r = 0; r < filas; ++r) {
                    std::uint8_t* f = img.fila(y0 + r);
                    for (int x = 0; x < img.ancho; ++x)
                        for (int ch = 0; ch < c; ++ch)
                            f[x * c + ch] = b[static_cast<std::size_t>(x) * ancho + r * c + ch];
                }
            }
        },
        1);
}

void desenfocar_columnas_en(Imagen& img, double radio) {
    if (radio <= 0 || img.vacia()) return;
    const Caja1D k = caja_de(radio_caja(radio));
    const int c = img.canales();
    // Bands of BANDA bytes copied out, passed three times, copied back.
    const int paso = img.ancho * c;
    const int bandas = (paso + BANDA - 1) / BANDA;
    en_paralelo(
        bandas,
        [&](int b0, int b1) {
            std::vector<std::uint8_t> a(static_cast<std::size_t>(BANDA) * img.alto), b(a.size());
            std::uint32_t acc[BANDA];
            for (int banda = b0; banda < b1; ++banda) {
                const int i0 = banda * BANDA, ancho = std::min(BANDA, paso - i0);
                for (int y = 0; y < img.alto; ++y)
                    std::copy(img.fila(y) + i0, img.fila(y) + i0 + ancho,
                              a.data() + static_cast<std::size_t>(y) * ancho);
                pasada_banda(a.data(), b.data(), ancho, img.alto, k, acc);
                pasada_banda(b.data(), a.data(), ancho, img.alto, k, acc);
                pasada_banda(a.data(), b.data(), ancho, img.alto, k, acc);
                for (int y = 0; y < img.alto; ++y)
                    std::copy(b.data() + static_cast<std::size_t>(y) * ancho,
                              b.data() + static_cast<std::size_t>(y + 1) * ancho, img.fila(y) + i0);
            }
        },
        1);
}

void desenfocar_en(Imagen& img, double radio) {
    desenfocar_filas_en(img, radio);
    desenfocar_columnas_en(img, radio);
}

Imagen desenfocar(const Imagen& img, double radio) {
    Imagen out = img;
    desenfocar_en(out, radio);
    return out;
}

void desenfocar_mascara(Imagen& mascara, double radio) {
    Caja caja = caja_no_nula(mascara);
    if (caja.vacia() || radio <= 0) return;
    const int r = alcance_desenfoque(radio) + 1;
    caja = {std::max(0, caja.x0 - r), std::max(0, caja.y0 - r),
            std::min(mascara.ancho, caja.x1 + r), std::min(mascara.alto, caja.y1 + r)};
    Imagen parte = region(mascara, caja);
    desenfocar_en(parte, radio);
    pegar(mascara, parte, caja.x0, caja.y0);
}

}  // namespace imagen
