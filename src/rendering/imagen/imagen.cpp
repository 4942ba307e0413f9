/*
 * Creates, converts, crops, blends and adds noise to 8-bit rasters. Placing one image on another
 * intersects its rectangle with the destination, then walks both with separate pointers, since
 * channel counts may differ. Mask mixes go through mix255, which rounds, while table blends, sums
 * and scaling go through sat, which truncates. The heavier loops are split into row bands by
 * en_paralelo; lookup tables are finished before the split and only read afterwards. Noise runs
 * from normal quantiles through Ruido's byte table to rows seeded by their own number.
 */
#include "rendering/imagen/imagen.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "rendering/imagen/paralelo.hpp"

namespace imagen {

namespace {

// Clamps to 0..255 and cuts the fraction (254.9 gives 254); callers that want rounding add 0.5.
inline std::uint8_t sat(double v) {
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

// (a * m + b * (255 - m)) / 255 rounded, exact for 8-bit inputs.
inline std::uint8_t mix255(int a, int b, int m) {
    // Adding t >> 8 corrects the shift by 256 into a division by 255, and 128 is the rounding
    // half. For a = 200, b = 100, m = 128: t = 38428, and (38428 + 150) >> 8 = 150.
    const int t = a * m + b * (255 - m) + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// The weights add up to 65536, so greys keep their value and white stays 255; 0x8000 rounds.
inline std::uint8_t luma(const std::uint8_t* p) {
    return static_cast<std::uint8_t>((p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 0x8000) >> 16);
}

void exigir_mismo_tamano(const Imagen& a, const Imagen& b) {
    if (a.ancho != b.ancho || a.alto != b.alto)
        throw std::invalid_argument("imagenes de distinto tamano");
}

}  // namespace

Imagen nueva(int ancho, int alto, Modo modo, Color color) {
    if (ancho < 0 || alto < 0) throw std::invalid_argument("tamano de imagen negativo");
    Imagen img{ancho, alto, modo, {}};
    const int c = img.canales();
    // Widened to size_t first, so ancho * alto cannot overflow int. The new bytes stay undefined
    // until a fill below writes them.
    img.px.resize(static_cast<std::size_t>(ancho) * alto * c);
    if (img.px.empty()) return img;
    if (c == 1 || color == Color{0, 0, 0, 0}) {
        std::fill(img.px.begin(), img.px.end(), color[0]);
        return img;
    }
    for (std::size_t i = 0; i < img.px.size(); i += c)
        for (int k = 0; k < c; ++k) img.px[i + k] = color[k];
    return img;
}

// The caller must write a pixel before anything reads it: this resize does not clear the buffer.
Imagen sin_rellenar(int ancho, int alto, Modo modo) {
    if (ancho < 0 || alto < 0) throw std::invalid_argument("tamano de imagen negativo");
    Imagen img{ancho, alto, modo, {}};
    img.px.resize(static_cast<std::size_t>(ancho) * alto * img.canales());
    return img;
}

Imagen convertir(const Imagen& img, Modo modo) {
    if (img.modo == modo) return img;
    Imagen out = nueva(img.ancho, img.alto, modo);
    const int ci = img.canales(), co = out.canales();
    const std::size_t n = static_cast<std::size_t>(img.ancho) * img.alto;
    const std::uint8_t* s = img.px.data();
    std::uint8_t* d = out.px.data();
    // Each pointer advances by its own channel count, so one loop serves all mode pairs. Pure red
    // becomes grey 76; luma ignores alpha.
    for (std::size_t i = 0; i < n; ++i, s += ci, d += co) {
        if (co == 1) {
            d[0] = ci == 1 ? s[0] : luma(s);
        } else {
            if (ci == 1) {
                d[0] = d[1] = d[2] = s[0];
            } else {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            }
            if (co == 4) d[3] = ci == 4 ? s[3] : 255;
        }
    }
    return out;
}

Imagen region(const Imagen& img, Caja caja) {
    Imagen out = nueva(std::max(0, caja.ancho()), std::max(0, caja.alto()), img.modo);
    const int c = img.canales();
    const int xa = std::max(caja.x0, 0), xb = std::min(caja.x1, img.ancho);
    if (xa >= xb) return out;
    // Copies only the overlap, shifted to its place in the box: with x0 = -2 and x1 = 3, image
    // columns 0..2 land in output columns 2..4, and 0..1 keep nueva's zeros.
    for (int y = std::max(caja.y0, 0); y < std::min(caja.y1, img.alto); ++y)
        std::copy(img.en(xa, y), img.en(xa, y) + static_cast<std::size_t>(xb - xa) * c,
                  out.en(xa - caja.x0, y - caja.y0));
    return out;
}

void pegar(Imagen& dst, const Imagen& src, int x, int y) {
    const bool quita_alfa = src.modo == Modo::RGBA && dst.modo == Modo::RGB;
    if (src.modo != dst.modo && !quita_alfa) throw std::invalid_argument("pegar: modos distintos");
    // Visible columns in dst coordinates, xb excluded. With x = -3 and a src 10 wide, at most
    // columns 0..6 are written, read from source column 3 on.
    const int xa = std::max(x, 0), xb = std::min(x + src.ancho, dst.ancho);
    if (xa >= xb) return;
    for (int yy = std::max(y, 0); yy < std::min(y + src.alto, dst.alto); ++yy) {
        const std::uint8_t* s = src.en(xa - x, yy - y);
        std::uint8_t* d = dst.en(xa, yy);
        if (!quita_alfa) {
            std::copy(s, s + static_cast<std::size_t>(xb - xa) * src.canales(), d);
        } else {
            for (int i = xa; i < xb; ++i, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
}

namespace {

// Pastes `src` at (x, y) through a grey `mascara` of src's size:
// dst = (src * m + dst * (255 - m)) / 255, rounded.
void pegar_con_mascara(Imagen& dst, const Imagen& src, int x, int y, const Imagen& mascara) {
    exigir_mismo_tamano(src, mascara);
    // RGB over RGBA leaves the destination alpha alone; RGBA over RGBA mixes alpha through the
    // mask like a colour.
    const int c = std::min(dst.canales(), src.canales());
    const int cs = src.canales(), cd = dst.canales();
    const int xa = std::max(x, 0), xb = std::min(x + src.ancho, dst.ancho);
    const int ya = std::max(y, 0), yb = std::min(y + src.alto, dst.alto);
    if (xa >= xb || ya >= yb) return;
    // f0 and f1 count from the first visible row, hence the ya offset. Mask 0 is skipped because
    // mix255 would return the old value.
    en_paralelo(yb - ya, [&](int f0, int f1) {
        for (int yy = ya + f0; yy < ya + f1; ++yy) {
            const std::uint8_t* s = src.en(xa - x, yy - y);
            const std::uint8_t* m = mascara.en(xa - x, yy - y);
            std::uint8_t* d = dst.en(xa, yy);
            for (int i = xa; i < xb; ++i, s += cs, d += cd, ++m)
                if (*m)
                    for (int k = 0; k < c; ++k) d[k] = mix255(s[k], d[k], *m);
        }
    });
}

}  // namespace

// The mask must be grey, as m moves one byte per pixel. An RGBA dst also has its alpha pulled
// toward color[3].
void pintar(Imagen& dst, Color color, const Imagen& mascara, int x, int y) {
    const int cd = dst.canales();
    const int xa = std::max(x, 0), xb = std::min(x + mascara.ancho, dst.ancho);
    const int ya = std::max(y, 0), yb = std::min(y + mascara.alto, dst.alto);
    if (xa >= xb || ya >= yb) return;
    en_paralelo(yb - ya, [&](int f0, int f1) {
        for (int yy = ya + f0; yy < ya + f1; ++yy) {
            const std::uint8_t* m = mascara.en(xa - x, yy - y);
            std::uint8_t* d = dst.en(xa, yy);
            for (int i = xa; i < xb; ++i, d += cd, ++m)
                if (*m)
                    for (int k = 0; k < cd; ++k) d[k] = mix255(color[k], d[k], *m);
        }
    });
}

// Narrowing to float lifts a double just short of a whole number, such as 124.99999999999999, to
// 125 before sat truncates. Color 0 with v = 255 and a = 0.5 gives 127.
TablaMezcla tabla_mezcla(Color color, double a) {
    TablaMezcla tabla;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            tabla[k][v] = sat(static_cast<float>(v + a * (static_cast<int>(color[k]) - v)));
    return tabla;
}

void mezclar_color(Imagen& img, Color color, double a) {
    const int c = img.canales();
    const int cc = c == 4 ? 3 : c;
    const TablaMezcla tabla = tabla_mezcla(color, a);
    en_paralelo(img.alto, [&](int f0, int f1) {
        for (int y = f0; y < f1; ++y) {
            std::uint8_t* p = img.fila(y);
            for (int x = 0; x < img.ancho; ++x, p += c)
                for (int k = 0; k < cc; ++k) p[k] = tabla[k][p[k]];
        }
    });
}

Imagen componer(const Imagen& a, const Imagen& b, const Imagen& mascara) {
    exigir_mismo_tamano(a, b);
    exigir_mismo_tamano(a, mascara);
    Imagen out = b;
    pegar_con_mascara(out, a, 0, 0, mascara);
    return out;
}

void componer_alfa(Imagen& dst, const Imagen& capa, int x, int y) {
    if (capa.modo != Modo::RGBA) throw std::invalid_argument("componer_alfa: la capa no es RGBA");
    const int cd = dst.canales();
    const int xa = std::max(x, 0), xb = std::min(x + capa.ancho, dst.ancho);
    const int ya = std::max(y, 0), yb = std::min(y + capa.alto, dst.alto);
    if (xa >= xb || ya >= yb) return;
    en_paralelo(yb - ya, [&](int f0, int f1) {
        for (int yy = ya + f0; yy < ya + f1; ++yy) {
            const std::uint8_t* s = capa.en(xa - x, yy - y);
            std::uint8_t* d = dst.en(xa, yy);
            for (int i = xa; i < xb; ++i, s += 4, d += cd) {
                const int as = s[3];
                // Skipping keeps the destination pixel and ensures fo > 0 in the division below,
                // even over a fully transparent destination.
                if (!as) continue;
                // A destination without alpha counts as opaque, so "over" reduces to a mix by the
                // source alpha.
                if (cd != 4) {
                    for (int k = 0; k < std::min(cd, 3); ++k) d[k] = mix255(s[k], d[k], as);
                    continue;
                }
                // "Over" with straight alpha.
                const double fa = as / 255.0, fb = d[3] / 255.0 * (1 - fa), fo = fa + fb;
                // Dividing by fo returns to straight alpha. White over black, both with alpha 128,
                // gives fo near 0.752, colour 170 and alpha 192.
                for (int k = 0; k < 3; ++k) d[k] = sat((s[k] * fa + d[k] * fb) / fo + 0.5);
                d[3] = sat(fo * 255 + 0.5);
            }
        }
    });
}

namespace {

const std::vector<float>& cuantiles_normales() {
    // Inverse-CDF table over 2^16 equiprobable cells: exact 8-bit quantiles, no per-pixel
    // transcendental functions (4 megapixels of grain per wallpaper).
    static const std::vector<float> cuantiles = [] {
        std::vector<float> tabla(65536);
        for (int i = 0; i < 65536; ++i) {
            // The middle of the cell keeps p strictly between 0 and 1, so neither logarithm below
            // receives 0.
            const double p = (i + 0.5) / 65536.0;
            // Acklam's rational approximation of the normal quantile (|error| < 1.2e-9).
            static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                       -2.759285104469687e+02, 1.383577518672690e+02,
                                       -3.066479806614716e+01, 2.506628277459239e+00};
            static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                       -1.556989798598866e+02, 6.680131188771972e+01,
                                       -1.328068155288572e+01};
            static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                       -2.400758277161838e+00, -2.549732539343734e+00,
                                       4.374664141464968e+00,  2.938163982698783e+00};
            static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                       2.445134137142996e+00, 3.754408661907416e+00};
            double z;
            // The tails use a different formula from the centre. The upper one is the lower
            // evaluated at 1 - p with its sign flipped, keeping the distribution symmetric.
            if (p < 0.02425) {
                const double q = std::sqrt(-2 * std::log(p));
                z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
                    ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
            } else if (p > 1 - 0.02425) {
                const double q = std::sqrt(-2 * std::log(1 - p));
                z = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
                    ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
            } else {
                const double q = p - 0.5, r = q * q;
                z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
                    (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
            }
            tabla[i] = static_cast<float>(z);
        }
        return tabla;
    }();
    return cuantiles;
}

}  // namespace

// Turns quantiles into bytes once, so a draw costs one lookup. With media_ = 128 and sigma = 10, a
// quantile of 1.23 is stored as 140.
Ruido::Ruido(double sigma, std::uint64_t semilla, double media_)
    : tabla_(65536), semilla_(semilla) {
    const auto& q = cuantiles_normales();
    for (int i = 0; i < 65536; ++i) tabla_[i] = sat(media_ + sigma * q[i] + 0.5);
}

void Ruido::fila(int y, std::uint8_t* p, int ancho) const {
    // splitmix64 seeded per row: the image does not depend on how rows are split.
    std::uint64_t s = semilla_ * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(y) + 1;
    // One 64-bit draw supplies four 16-bit table indices. A width of 10 takes three draws and
    // leaves two indices of the last unused.
    for (int x = 0; x < ancho; x += 4) {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (int k = 0; k < 4 && x + k < ancho; ++k) p[x + k] = tabla_[(z >> (16 * k)) & 0xFFFF];
    }
}

Imagen ruido_gaussiano(int ancho, int alto, double sigma, std::uint64_t semilla, double media_) {
    const Ruido ruido(sigma, semilla, media_);
    Imagen out = nueva(ancho, alto, Modo::L);
    en_paralelo(alto, [&](int f0, int f1) {
        for (int y = f0; y < f1; ++y) ruido.fila(y, out.fila(y), ancho);
    });
    return out;
}

Imagen sumar(const Imagen& a, const Imagen& b, double escala, int desplazamiento) {
    exigir_mismo_tamano(a, b);
    if (b.modo != Modo::L && b.modo != a.modo) throw std::invalid_argument("sumar: modos");
    Imagen out = a;
    const int ca = a.canales(), cb = b.canales();
    en_paralelo(a.alto, [&](int f0, int f1) {
        for (int y = f0; y < f1; ++y) {
            std::uint8_t* p = out.fila(y);
            const std::uint8_t* q = b.fila(y);
            // A grey b advances one byte per pixel and its value is reused for each channel of a,
            // alpha included. 200 + 101 with escala 2 and desplazamiento 10 truncates to 160.
            for (int x = 0; x < a.ancho; ++x, p += ca, q += cb)
                for (int k = 0; k < ca; ++k)
                    p[k] = sat((p[k] + q[cb == 1 ? 0 : k]) / escala + desplazamiento);
        }
    });
    return out;
}

void granular_en(Imagen& img, double sigma, std::uint64_t semilla) {
    const Ruido ruido(sigma, semilla);
    const int c = img.canales();
    en_paralelo(img.alto, [&](int f0, int f1) {
        // One row buffer per band, reused for its rows; sharing it between bands would be a data
        // race.
        std::vector<std::uint8_t> r(img.ancho);
        for (int y = f0; y < f1; ++y) {
            ruido.fila(y, r.data(), img.ancho);
            std::uint8_t* p = img.fila(y);
            // Noise is centred on 128: a pixel of 200 with noise 143 becomes 215, and 10 with
            // noise 100 clamps to 0.
            for (int x = 0; x < img.ancho; ++x, p += c)
                for (int k = 0; k < c; ++k)
                    p[k] = static_cast<std::uint8_t>(std::clamp(p[k] + r[x] - 128, 0, 255));
        }
    });
}

double media(const Imagen& gris) {
    if (gris.px.empty()) return 0;
    // A 32-bit sum could overflow beyond 16,843,009 pixels of value 255.
    unsigned long long s = 0;
    for (auto v : gris.px) s += v;
    return static_cast<double>(s) / static_cast<double>(gris.px.size());
}

Imagen canal(const Imagen& img, int k) {
    Imagen out = nueva(img.ancho, img.alto, Modo::L);
    const int c = img.canales();
    // j starts at channel k and steps whole pixels: k = 3 on RGBA reads bytes 3, 7, 11. k must be
    // below canales().
    for (std::size_t i = 0, j = k; i < out.px.size(); ++i, j += c) out.px[i] = img.px[j];
    return out;
}

// The result depends on the byte alone, so 256 products serve any image size. With factor 1.5, 101
// becomes 151 and 200 saturates.
void escalar(Imagen& gris, double factor) {
    std::uint8_t tabla[256];
    for (int v = 0; v < 256; ++v) tabla[v] = sat(v * factor);
    for (auto& v : gris.px) v = tabla[v];
}

Caja caja_no_nula(const Imagen& img) {
    // The byte tested is alpha for RGBA, otherwise the first channel, which for RGB means red
    // alone.
    const int c = img.canales(), k = c == 4 ? 3 : 0;
    // Starts inverted so that the first hit sets all four sides; a lone pixel at (4, 7) yields {4,
    // 7, 5, 8}.
    Caja caja{img.ancho, img.alto, 0, 0};
    for (int y = 0; y < img.alto; ++y) {
        const std::uint8_t* p = img.fila(y);
        for (int x = 0; x < img.ancho; ++x)
            if (p[x * c + k]) {
                caja.x0 = std::min(caja.x0, x), caja.x1 = std::max(caja.x1, x + 1);
                caja.y0 = std::min(caja.y0, y), caja.y1 = std::max(caja.y1, y + 1);
            }
    }
    // With no hit the box is still inverted, so it is replaced by zeros to avoid negative sizes.
    return caja.vacia() ? Caja{} : caja;
}

}  // namespace imagen
