/*
 * Draws the logo at a requested size and packs several sizes into an icon file. dibujar chooses
 * between a proportional drawing, made enlarged and then reduced, and a pixel-exact one driven by
 * a Chico entry; both share the same backdrop, palette and note. ico renders each size separately
 * and codificar_ico joins them as PNG entries behind a directory, while guardar writes that file
 * and a larger picture to the data folder. Painting order matters throughout: backdrop, small
 * tiles, highlighted tile, note.
 */
#include "rendering/icono.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/archivos.hpp"
#include "foundation/rutas.hpp"
#include "rendering/icono_geometria.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/rgba_premultiplicado.hpp"

namespace icono {

using imagen::Imagen;
using imagen::Modo;

namespace {

// Vertical gradient, lighter at the top, inside a rounded square on transparency.
Imagen fondo(int s) {
    Imagen img = imagen::nueva(s, s, Modo::RGBA);
    Imagen mascara = imagen::nueva(s, s, Modo::L);
    // Corner coordinates are inclusive, hence s - 1. The mask later becomes the alpha channel, so
    // the gradient's colour is also stored in the transparent corners.
    imagen::rectangulo_redondeado(mascara, 0, 0, s - 1, s - 1, static_cast<int>(s * 0.22),
                                  imagen::gris(255));
    for (int y = 0; y < s; ++y) {
        // f runs from 0 on the first row to exactly 1 on the last; a one-pixel image would
        // otherwise divide by zero.
        const double f = s > 1 ? static_cast<double>(y) / (s - 1) : 0.0;
        std::uint8_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<std::uint8_t>(FONDO_A[k] + (FONDO_B[k] - FONDO_A[k]) * f);
        std::uint8_t* p = img.fila(y);
        const std::uint8_t* m = mascara.fila(y);
        for (int x = 0; x < s; ++x, p += 4) {
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = m[x];
        }
    }
    return img;
}

// The eighth note in a box of width a and height h from (x0, y0).
void nota(Imagen& img, double x0, double y0, double a, double h) {
    const imagen::Color tinta = TINTA;
    // Measures are fractions of the box. For a = h = 100 at the origin, the head is 34 wide,
    // centred on (36, 70), and spans x from 19 to 53.
    const double d = 0.34 * a, cx = x0 + 0.36 * a, cy = y0 + 0.7 * h;
    imagen::elipse(img, cx - d / 2, cy - 0.42 * d, cx + d / 2, cy + 0.42 * d, tinta);
    // The stem is at least one pixel wide, and its right side is flush with the head's: 45.5 to 53
    // in the same example.
    const double w = std::max(1.0, 0.075 * a);
    const double tallo_izq = cx + d / 2 - w, tallo_der = cx + d / 2;
    // Whole pixels, cut toward zero as the shapes' boxes are.
    imagen::rectangulo(img, static_cast<int>(tallo_izq), static_cast<int>(y0 + 0.22 * h),
                       static_cast<int>(tallo_der), static_cast<int>(cy), tinta);
    // The flag starts at the stem's left side, so the two shapes overlap and no seam shows between
    // them.
    imagen::poligono(img,
                     {{tallo_izq, y0 + 0.22 * h},
                      {x0 + 0.8 * a, y0 + 0.3 * h},
                      {x0 + 0.8 * a, y0 + 0.46 * h},
                      {tallo_izq, y0 + 0.38 * h}},
                     tinta);
}

Imagen dibujar_grande(int lado) {
    const int g = Z * lado;
    const auto pal = paleta();
    Imagen img = fondo(g);
    // Margins of 0.16 on both sides and four steps of 0.17 add up to the full width. A tile takes
    // 88% of its step and the rest is the gap.
    const double margen = 0.16 * g, p = 0.68 * g / 4, t = p * 0.88;
    const int radio = static_cast<int>(std::max(1.0, 0.2 * t));
    for (int fila = 0; fila < 4; ++fila)
        for (int col = 0; col < 4; ++col) {
            // In a 4 x 4 grid this skips tiles 10, 11, 14 and 15, which the highlighted tile
            // covers.
            if (bajo_destacado(4, fila, col)) continue;
            const double x = margen + col * p, y = margen + fila * p;
            imagen::rectangulo_redondeado(img, static_cast<int>(x), static_cast<int>(y),
                                          static_cast<int>(x + t), static_cast<int>(y + t), radio,
                                          pal[color_de_tile(fila * 4 + col)]);
        }
    // A tenth of a step up and left of the 2x2 cells it replaces.
    const double h0 = margen + 2 * p - 0.1 * p, lado_h = 2.2 * p;
    // Being 2.2 steps wide, the tile overhangs its two cells by a tenth of a step on each side. At
    // lado 256 it runs from about 494 to 877 in enlarged pixels.
    const int radio_h = static_cast<int>(0.22 * lado_h);
    // The shadow lies on the opaque backdrop: black painted through its blurred mask.
    Imagen sombra = imagen::nueva(g, g, Modo::L);
    // The shadow is shifted right and down, and it is painted before the tile so that only the
    // part sticking out remains visible.
    const double dx = 0.012 * g, dy = 0.018 * g;
    imagen::rectangulo_redondeado(sombra, static_cast<int>(h0 + dx), static_cast<int>(h0 + dy),
                                  static_cast<int>(h0 + dx + lado_h),
                                  static_cast<int>(h0 + dy + lado_h), radio_h, imagen::gris(190));
    imagen::desenfocar_mascara(sombra, 0.022 * g);
    imagen::pintar(img, imagen::rgb(0, 0, 0, 255), sombra);
    imagen::rectangulo_redondeado(img, static_cast<int>(h0), static_cast<int>(h0),
                                  static_cast<int>(h0 + lado_h), static_cast<int>(h0 + lado_h),
                                  radio_h, pal[0]);
    nota(img, h0, h0, lado_h, lado_h);
    return modos::redimensionar_rgba(img, lado, lado);
}

// Tiles on whole pixels at the final size; only the curves are supersampled.
Imagen dibujar_chico(const Chico& c) {
    const auto pal = paleta();
    // Only the backdrop is reduced here. Reducing the tiles as well would blur edges that the
    // Chico entry places on whole pixels.
    Imagen img = modos::redimensionar_rgba(fondo(Z * c.lado), c.lado, c.lado);
    for (int fila = 0; fila < c.n; ++fila)
        for (int col = 0; col < c.n; ++col) {
            if (bajo_destacado(c.n, fila, col)) continue;
            const int x = inicio_tile(c, col), y = inicio_tile(c, fila);
            // The far corner is inclusive: a tile of side 4 starting at 1 covers pixels 1 to 4.
            imagen::rectangulo_redondeado(img, x, y, x + c.tile - 1, y + c.tile - 1, c.radio,
                                          pal[color_de_tile(fila * c.n + col)]);
        }
    // For the 16 px entry the tile starts at 1 + 5 = 6 and measures 2 * 4 + 1 = 9, so it ends at
    // pixel 14.
    const int h0 = inicio_destacado(c), lado_h = lado_destacado(c);
    imagen::rectangulo_redondeado(img, h0, h0, h0 + lado_h - 1, h0 + lado_h - 1, c.radio + 1,
                                  pal[0]);
    // The note gets its own enlarged layer, because its curves and slanted flag would look jagged
    // if drawn directly at this size.
    Imagen capa = imagen::nueva(Z * lado_h, Z * lado_h, Modo::RGBA);
    nota(capa, 0, 0, Z * lado_h, Z * lado_h);
    imagen::componer_alfa(img, modos::redimensionar_rgba(capa, lado_h, lado_h), h0, h0);
    return img;
}

// Low byte first, as the icon format requires: 0x0102 is stored as 02 01.
void escribir_u16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void escribir_u32(std::string& s, unsigned long v) {
    escribir_u16(s, static_cast<unsigned>(v & 0xFFFF));
    escribir_u16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

std::filesystem::path ICO() {
    return rutas::de_datos("icono.ico");
}
std::filesystem::path PNG() {
    return rutas::de_datos("icono.png");
}

Imagen dibujar(int lado) {
    if (lado <= 0) throw std::invalid_argument("icono: lado invalido");
    if (lado >= 40) return dibujar_grande(lado);
    if (auto c = chico_de(lado)) return dibujar_chico(*c);
    // chico_cercano returns a side taken from CHICOS, so this lookup finds an entry. A request for
    // 22 is drawn at 20 and enlarged.
    return modos::redimensionar_rgba(dibujar_chico(*chico_de(chico_cercano(lado))), lado, lado);
}

namespace {

// Icon files are written by hand: the image library has no ICO writer, and the container is a
// small directory of PNG entries.
std::string codificar_ico(const std::vector<Imagen>& imagenes) {
    // The pictures are encoded first because each directory entry states its picture's length and
    // position.
    std::vector<std::string> pngs;
    for (const Imagen& img : imagenes) pngs.push_back(imagen::codificar_png(img));
    std::string s;
    escribir_u16(s, 0);  // reserved
    escribir_u16(s, 1);  // icon
    escribir_u16(s, static_cast<unsigned>(imagenes.size()));
    // Data begins after the 6-byte header and one 16-byte entry per image; with seven images the
    // first offset is 6 + 112 = 118.
    unsigned long desplazamiento = 6 + 16 * imagenes.size();
    for (std::size_t i = 0; i < imagenes.size(); ++i) {
        const Imagen& img = imagenes[i];
        // The side has a single byte, in which 0 stands for 256.
        s.push_back(static_cast<char>(img.ancho >= 256 ? 0 : img.ancho));
        s.push_back(static_cast<char>(img.alto >= 256 ? 0 : img.alto));
        s.push_back(0);      // palette size
        s.push_back(0);      // reserved
        escribir_u16(s, 1);  // planes
        // Bits per pixel.
        escribir_u16(s, 32);
        escribir_u32(s, pngs[i].size());
        escribir_u32(s, desplazamiento);
        desplazamiento += pngs[i].size();
    }
    // The data must follow in the order of the entries, since the offsets were summed that way.
    for (const std::string& p : pngs) s += p;
    return s;
}

}  // namespace

std::string ico() {
    std::vector<Imagen> tamanos;
    for (int lado : {16, 24, 32, 48, 64, 128, 256}) tamanos.push_back(dibujar(lado));
    return codificar_ico(tamanos);
}

std::pair<std::filesystem::path, std::filesystem::path> guardar() {
    // The folder must exist before either file is written.
    archivos::crear_carpetas(ICO().parent_path());
    archivos::escribir(ICO(), ico());
    archivos::escribir(PNG(), imagen::codificar_png(dibujar(512)));
    return {ICO(), PNG()};
}

}  // namespace icono
