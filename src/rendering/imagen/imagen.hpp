// In-memory rasters and the per-pixel operations every wallpaper is built from.
//
// An `Imagen` is 8 bits per channel, rows top to bottom, channels interleaved: grey (1), RGB (3)
// or RGBA (4, straight alpha). Coordinates are pixels, x to the right, y down. Operations that
// combine two images or an image and a mask clip to the destination; none of them raises for
// coordinates outside the image. Rounding follows the usual 8-bit conventions of photo tools
// (blends truncate, mask mixes round), so results match reference images closely.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "rendering/imagen/memoria.hpp"

namespace imagen {

enum class Modo : int { L = 1, RGB = 3, RGBA = 4 };

// A colour for any mode: grey uses [0], RGB [0..2], RGBA all four.
using Color = std::array<std::uint8_t, 4>;

inline constexpr Color rgb(int r, int g, int b, int a = 255) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}
inline constexpr Color gris(int v) {
    return rgb(v, v, v, 255);
}
// The same colour with another alpha.
inline constexpr Color con_alfa(Color c, int a) {
    c[3] = static_cast<std::uint8_t>(a);
    return c;
}

// Allocator whose resize leaves new bytes uninitialised: every producer of an image writes all of
// its pixels (`nueva` fills explicitly), so zero-filling megabytes first would only cost a pass
// and page faults taken serially on the calling thread. Large buffers come from
// `reservar_grande` (large pages where there are any).
template <class T>
struct SinIniciar : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = SinIniciar<U>;
    };
    SinIniciar() = default;
    template <class U>
    SinIniciar(const SinIniciar<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    T* allocate(std::size_t n) {
        if (n * sizeof(T) >= BUFFER_GRANDE) return static_cast<T*>(reservar_grande(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= BUFFER_GRANDE)
            liberar_grande(p, n * sizeof(T));
        else
            std::allocator<T>::deallocate(p, n);
    }
};

// The pixel bytes. Copies are one memcpy (an allocator with its own construct would otherwise
// copy byte by byte).
struct Pixeles : std::vector<std::uint8_t, SinIniciar<std::uint8_t>> {
    using Base = std::vector<std::uint8_t, SinIniciar<std::uint8_t>>;
    using Base::Base;
    Pixeles() = default;
    Pixeles(const Pixeles& o) : Base() { copiar(o); }
    Pixeles(Pixeles&&) noexcept = default;
    Pixeles& operator=(const Pixeles& o) {
        if (this != &o) copiar(o);
        return *this;
    }
    Pixeles& operator=(Pixeles&&) noexcept = default;

  private:
    void copiar(const Pixeles& o) {
        resize(o.size());
        if (!o.empty()) std::memcpy(data(), o.data(), o.size());
    }
};

struct Imagen {
    int ancho = 0;
    int alto = 0;
    Modo modo = Modo::RGB;
    Pixeles px;  // ancho * alto * canales()

    int canales() const { return static_cast<int>(modo); }
    bool vacia() const { return ancho <= 0 || alto <= 0; }
    std::uint8_t* fila(int y) {
        return px.data() + static_cast<std::size_t>(y) * ancho * canales();
    }
    const std::uint8_t* fila(int y) const {
        return px.data() + static_cast<std::size_t>(y) * ancho * canales();
    }
    std::uint8_t* en(int x, int y) { return fila(y) + static_cast<std::size_t>(x) * canales(); }
    const std::uint8_t* en(int x, int y) const {
        return fila(y) + static_cast<std::size_t>(x) * canales();
    }
};

// A rectangle of pixels, x0/y0 included, x1/y1 excluded (the crop-box convention).
struct Caja {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int ancho() const { return x1 - x0; }
    int alto() const { return y1 - y0; }
    bool vacia() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const Caja&) const = default;
};

// A new image filled with `color`. Raises std::invalid_argument for negative sizes.
Imagen nueva(int ancho, int alto, Modo modo, Color color = {0, 0, 0, 0});
// An image whose pixels are left undefined, for producers that write every one of them.
Imagen sin_rellenar(int ancho, int alto, Modo modo);

// Mode conversion. RGB -> L uses luma 0.299/0.587/0.114 (rounded, 16-bit fixed point);
// RGBA -> RGB drops alpha; L/RGB -> RGBA is opaque.
Imagen convertir(const Imagen& img, Modo modo);

// The pixels of `caja`; parts outside the image come out as zeros (transparent black).
Imagen region(const Imagen& img, Caja caja);

// Copies `src` onto `dst` with its top-left corner at (x, y). Modes must match, except that an
// RGBA source pasted on RGB drops its alpha.
void pegar(Imagen& dst, const Imagen& src, int x, int y);

// Paints a flat colour through a grey mask the size of `dst`, placed at (x, y):
// dst = (color * m + dst * (255 - m)) / 255, rounded. Black through a mask darkens.
void pintar(Imagen& dst, Color color, const Imagen& mascara, int x = 0, int y = 0);

// Blend toward a colour: dst = dst + a * (color - dst), truncated to 8 bits (alpha untouched).
void mezclar_color(Imagen& img, Color color, double a);
// The same blend as a table per channel (it only depends on the 8-bit input), for kernels that
// fuse it with other per-pixel work: tabla[k][v] is channel k's result for the value v.
using TablaMezcla = std::array<std::array<std::uint8_t, 256>, 3>;
TablaMezcla tabla_mezcla(Color color, double a);

// Composite through a mask: m * a + (1 - m) * b with m = mascara / 255, rounded. Same sizes.
Imagen componer(const Imagen& a, const Imagen& b, const Imagen& mascara);

// Alpha compositing of an RGBA `capa` over `dst` (RGB or RGBA) with its corner at (x, y).
void componer_alfa(Imagen& dst, const Imagen& capa, int x = 0, int y = 0);

// Grey image of Gaussian noise centred on `media` with standard deviation `sigma`, clipped to
// 0..255. The same starting value gives the same image.
Imagen ruido_gaussiano(int ancho, int alto, double sigma, std::uint64_t semilla = 1,
                       double media = 128.0);

// Rows of that same noise one at a time, for kernels that add grain without holding the image.
class Ruido {
  public:
    Ruido(double sigma, std::uint64_t semilla = 1, double media = 128.0);
    // Row y of the noise image (ancho values).
    void fila(int y, std::uint8_t* out, int ancho) const;

  private:
    std::vector<std::uint8_t> tabla_;  // 2^16 equiprobable 8-bit quantiles
    std::uint64_t semilla_;
};

// Sum with scale and offset: clip((a + b) / escala + desplazamiento, 0, 255). Same sizes; a grey
// `b` is added to every colour channel of `a`.
Imagen sumar(const Imagen& a, const Imagen& b, double escala = 1.0, int desplazamiento = 0);

// Grain in place: the same pixels as sumar(img, ruido_gaussiano(img.ancho, img.alto, sigma,
// semilla), 1.0, -128), one noise row at a time (no full-size noise image or copy).
void granular_en(Imagen& img, double sigma, std::uint64_t semilla);

// Mean of all pixels of a grey image (0 for an empty one).
double media(const Imagen& gris);

// One channel of an image as a grey image (for RGBA, canal 3 is alpha).
Imagen canal(const Imagen& img, int canal);

// Multiplies each value of a grey image by `factor` and truncates (clipped to 0..255).
void escalar(Imagen& gris, double factor);

// Bounding box of the pixels whose value (grey) or alpha (RGBA) is not zero; empty when none.
Caja caja_no_nula(const Imagen& img);

}  // namespace imagen
