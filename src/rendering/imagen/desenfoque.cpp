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
struct Caja1D {
    int l;
    std::uint64_t ww, fw;
};

Caja1D caja_de(double r) {
    Caja1D c;
    c.l = static_cast<int>(r);
    c.ww = static_cast<std::uint64_t>(static_cast<float>(1 << 24) / static_cast<float>(r * 2 + 1));
    c.fw = ((1ull << 24) - (static_cast<std::uint64_t>(c.l) * 2 + 1) * c.ww) / 2;
    return c;
}

inline int pinza(int i, int n) {
    return i < 0 ? 0 : i >= n ? n - 1 : i;
}

// One pass along a row of `n` pixels with `c` interleaved channels. `ext` is scratch space; the
// row is copied into it with l + 1 repeated border pixels on each side so that the inner loop
// needs no clamping.
void pasada_fila(const std::uint8_t* in, std::uint8_t* out, int n, int c, const Caja1D& k,
                 std::vector<std::uint8_t>& ext) {
    const int borde = k.l + 1;
    ext.resize(static_cast<std::size_t>(n + 2 * borde) * c);
    for (int i = 0; i < n + 2 * borde; ++i) {
        const std::uint8_t* p = in + static_cast<std::size_t>(pinza(i - borde, n)) * c;
        for (int ch = 0; ch < c; ++ch) ext[static_cast<std::size_t>(i) * c + ch] = p[ch];
    }
    const std::uint8_t* e = ext.data() + static_cast<std::size_t>(borde) * c;  // e[x * c] = pixel x
    std::uint64_t acc[4] = {0, 0, 0, 0};
    for (int j = -k.l; j <= k.l; ++j)
        for (int ch = 0; ch < c; ++ch) acc[ch] += e[j * c + ch];
    const int atras = (-k.l - 1) * c, delante = (k.l + 1) * c, sale = -k.l * c;
    for (int x = 0; x < n; ++x) {
        const std::uint8_t* p = e + x * c;
        for (int ch = 0; ch < c; ++ch) {
            const std::uint64_t lejos = p[atras + ch] + p[delante + ch];
            out[x * c + ch] =
                static_cast<std::uint8_t>((acc[ch] * k.ww + lejos * k.fw + (1u << 23)) >> 24);
            acc[ch] += p[delante + ch];
            acc[ch] -= p[sale + ch];
        }
    }
}

// One pass down the columns [i0, i1) (byte offsets within a row) of an image of `filas` rows.
void pasada_columnas(const std::uint8_t* in, std::uint8_t* out, std::size_t paso, int filas,
                     std::size_t i0, std::size_t i1, const Caja1D& k,
                     std::vector<std::uint32_t>& acc) {
    const std::size_t n = i1 - i0;
    acc.assign(n, 0);
    auto fila = [&](int y) { return in + static_cast<std::size_t>(pinza(y, filas)) * paso + i0; };
    for (int j = -k.l; j <= k.l; ++j) {
        const std::uint8_t* f = fila(j);
        for (std::size_t i = 0; i < n; ++i) acc[i] += f[i];
    }
    for (int y = 0; y < filas; ++y) {
        const std::uint8_t* a = fila(y - k.l - 1);
        const std::uint8_t* b = fila(y + k.l + 1);
        const std::uint8_t* sale = fila(y - k.l);
        std::uint8_t* o = out + static_cast<std::size_t>(y) * paso + i0;
        for (std::size_t i = 0; i < n; ++i) {
            o[i] = static_cast<std::uint8_t>(
                (acc[i] * k.ww + static_cast<std::uint64_t>(a[i] + b[i]) * k.fw + (1u << 23)) >>
                24);
            acc[i] += b[i] - sale[i];
        }
    }
}

}  // namespace

int alcance_desenfoque(double radio) {
    if (radio <= 0) return 0;
    return PASADAS * (static_cast<int>(radio_caja(radio)) + 1) + 1;
}

Imagen desenfocar(const Imagen& img, double radio) {
    if (radio <= 0 || img.vacia()) return img;
    const Caja1D k = caja_de(radio_caja(radio));
    const int c = img.canales();
    Imagen out = img;
    // Rows: all passes on one row while it is in cache.
    en_paralelo(img.alto, [&](int f0, int f1) {
        std::vector<std::uint8_t> ext;
        for (int y = f0; y < f1; ++y) {
            std::uint8_t* f = out.fila(y);
            for (int p = 0; p < PASADAS; ++p) pasada_fila(f, f, img.ancho, c, k, ext);
        }
    });
    // Columns: each thread takes a band of columns through every pass.
    const std::size_t paso = static_cast<std::size_t>(img.ancho) * c;
    std::vector<std::uint8_t> tmp(out.px.size());
    en_paralelo(
        static_cast<int>(paso),
        [&](int c0, int c1) {
            const std::size_t i0 = c0, i1 = c1;
            std::vector<std::uint32_t> acc;
            std::uint8_t* a = out.px.data();
            std::uint8_t* b = tmp.data();
            for (int p = 0; p < PASADAS; ++p) {
                pasada_columnas(a, b, paso, img.alto, i0, i1, k, acc);
                std::swap(a, b);
            }
            // After an odd number of passes the result sits in `tmp`.
            if (a != out.px.data())
                for (int y = 0; y < img.alto; ++y)
                    std::copy(a + y * paso + i0, a + y * paso + i1, out.px.data() + y * paso + i0);
        },
        256);
    return out;
}

void desenfocar_mascara(Imagen& mascara, double radio) {
    Caja caja = caja_no_nula(mascara);
    if (caja.vacia() || radio <= 0) return;
    const int r = alcance_desenfoque(radio) + 1;
    caja = {std::max(0, caja.x0 - r), std::max(0, caja.y0 - r),
            std::min(mascara.ancho, caja.x1 + r), std::min(mascara.alto, caja.y1 + r)};
    pegar(mascara, desenfocar(recortar(mascara, caja), radio), caja.x0, caja.y0);
}

}  // namespace imagen
