// The application icon: hand-set small sizes on whole pixels, the large drawing, and the files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "rendering/icono.hpp"
#include "rendering/icono_geometria.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/remuestreo.hpp"
#include "rendering/rgba_premultiplicado.hpp"
#include "support/temporal.hpp"

using imagen::Imagen;

namespace {

std::array<int, 4> px(const Imagen& img, int x, int y) {
    const auto* p = img.en(x, y);
    return {p[0], p[1], p[2], p[3]};
}

std::array<int, 4> opaco(const imagen::Color& c) {
    return {c[0], c[1], c[2], 255};
}

unsigned u16(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8);
}
unsigned long u32(const std::string& s, std::size_t i) {
    return u16(s, i) | (u16(s, i + 2) << 16);
}

// Peak signal-to-noise ratio over the four channels with colour weighted by alpha, so that
// the colour under a transparent pixel does not count. 99 for identical pictures.
double psnr_premultiplicado(const Imagen& a, const Imagen& b) {
    double suma = 0;
    for (int y = 0; y < a.alto; ++y)
        for (int x = 0; x < a.ancho; ++x) {
            const auto* p = a.en(x, y);
            const auto* q = b.en(x, y);
            for (int k = 0; k < 3; ++k) {
                const double d = p[k] * p[3] / 255.0 - q[k] * q[3] / 255.0;
                suma += d * d;
            }
            suma += (p[3] - q[3]) * (p[3] - q[3]);
        }
    const double mse = suma / (4.0 * a.ancho * a.alto);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// Reference drawings made once with Pillow (tests/tools/referencias_icono.py): the logo follows
// its shapes' pixels, so the small sizes, where one pixel of a rounded corner or of the note is
// a large share of the picture, stay close to them.
TEST(IconoDibujo, CercaDelDibujoDeReferenciaEnCadaTamano) {
    const auto carpeta = std::filesystem::path(FONDALIA_FIXTURES) / "icono";
    for (int lado : {16, 18, 20, 24, 28, 32, 48, 64, 128}) {
        SCOPED_TRACE(lado);
        const Imagen referencia =
            imagen::leer(carpeta / ("icono_" + std::to_string(lado) + ".png"));
        const Imagen propio = icono::dibujar(lado);
        ASSERT_EQ(referencia.ancho, lado);
        ASSERT_EQ(referencia.modo, imagen::Modo::RGBA);
        const double db = psnr_premultiplicado(propio, referencia);
        RecordProperty("psnr_" + std::to_string(lado), std::to_string(db));
        EXPECT_GE(db, lado < 40 ? 45.0 : 50.0);
    }
}

TEST(IconoDibujo, DieciseisPixelesTeselasEnteras) {
    Imagen img = icono::dibujar(16);
    ASSERT_EQ(img.ancho, 16);
    ASSERT_EQ(img.modo, imagen::Modo::RGBA);
    const auto pal = icono::paleta();
    // 3x3 grid of 4-pixel tiles starting at 1, 6, 11 (radius 0: square corners included).
    EXPECT_EQ(px(img, 1, 1), opaco(pal[1]));  // tile 0: azul
    EXPECT_EQ(px(img, 4, 4), opaco(pal[1]));
    EXPECT_EQ(px(img, 6, 1), opaco(pal[2]));   // tile 1: cian
    EXPECT_EQ(px(img, 11, 1), opaco(pal[4]));  // tile 2: lima
    EXPECT_EQ(px(img, 1, 6), opaco(pal[0]));   // tile 3: violeta
    EXPECT_EQ(px(img, 1, 11), opaco(pal[9]));  // tile 6: gris
    // The gap between tiles shows the backdrop, not a tile colour.
    EXPECT_NE(px(img, 5, 2), opaco(pal[1]));
    EXPECT_NE(px(img, 5, 2), opaco(pal[2]));
    // The highlighted 9-pixel violet tile at (6, 6).
    EXPECT_EQ(px(img, 7, 14), opaco(pal[0]));
    EXPECT_EQ(px(img, 6, 10), opaco(pal[0]));
    // The note is light on the violet tile.
    int claros = 0;
    for (int y = 6; y < 15; ++y)
        for (int x = 6; x < 15; ++x) claros += px(img, x, y)[0] > 180;
    EXPECT_GE(claros, 4);
    // The rounded backdrop leaves the outer corner transparent.
    EXPECT_EQ(px(img, 0, 0)[3], 0);
}

TEST(IconoDibujo, VeinticuatroCuatroPorCuatro) {
    Imagen img = icono::dibujar(24);
    const auto pal = icono::paleta();
    EXPECT_EQ(px(img, 2, 2), opaco(pal[1]));
    EXPECT_EQ(px(img, 17, 2), opaco(pal[0]));   // tile 3: violeta
    EXPECT_EQ(px(img, 12, 7), opaco(pal[9]));   // tile 6: gris
    EXPECT_EQ(px(img, 2, 17), opaco(pal[2]));   // tile 12: cian
    EXPECT_EQ(px(img, 13, 20), opaco(pal[0]));  // inside the highlighted tile, below the note
}

TEST(IconoDibujo, OtrosTamanosChicosSaleDelMasCercano) {
    for (auto [pedido, base] : {std::pair{18, 16}, std::pair{28, 24}, std::pair{39, 32}}) {
        Imagen img = icono::dibujar(pedido);
        ASSERT_EQ(img.ancho, pedido);
        ASSERT_EQ(img.alto, pedido);
        EXPECT_EQ(img.px, modos::redimensionar_rgba(icono::dibujar(base), pedido, pedido).px)
            << pedido;
    }
    Imagen grande = icono::dibujar(40);
    EXPECT_EQ(grande.ancho, 40);
    EXPECT_THROW(icono::dibujar(0), std::invalid_argument);
}

TEST(IconoDibujo, GrandeConTeselaDestacadaYNota) {
    Imagen img = icono::dibujar(256);
    ASSERT_EQ(img.ancho, 256);
    const auto pal = icono::paleta();
    // Tile 0 from 0.16 g: at 256 px its middle is near (52, 52).
    auto t0 = px(img, 60, 60);
    EXPECT_NEAR(t0[0], pal[1][0], 3);
    EXPECT_NEAR(t0[2], pal[1][2], 3);
    // The highlighted tile covers (2 - 0.1) .. (4.1) steps: near its lower-left, violet.
    auto h = px(img, 150, 215);
    EXPECT_NEAR(h[0], pal[0][0], 3);
    EXPECT_NEAR(h[2], pal[0][2], 3);
    // The note's head is near-white.
    EXPECT_GT(px(img, 170, 195)[0], 200);
    EXPECT_EQ(px(img, 0, 0)[3], 0);
    EXPECT_EQ(px(img, 128, 3)[3], 255);
}

class IconoArchivos : public prueba::ConDatos {};

TEST_F(IconoArchivos, GuardaIcoConSieteTamanosYPng) {
    auto [ico, png] = icono::guardar();
    EXPECT_EQ(ico, datos() / "icono.ico");
    EXPECT_EQ(png, datos() / "icono.png");
    const std::string s = prueba::leer(ico);
    ASSERT_GE(s.size(), 6u + 7 * 16);
    EXPECT_EQ(u16(s, 0), 0u);
    EXPECT_EQ(u16(s, 2), 1u);
    ASSERT_EQ(u16(s, 4), 7u);
    const int esperados[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        const std::size_t e = 6 + 16 * i;
        const int w =
            static_cast<unsigned char>(s[e]) == 0 ? 256 : static_cast<unsigned char>(s[e]);
        EXPECT_EQ(w, esperados[i]);
        const unsigned long largo = u32(s, e + 8), desde = u32(s, e + 12);
        ASSERT_LE(desde + largo, s.size());
        // Each entry is a PNG of its own size, drawn at that size.
        Imagen img = imagen::decodificar(std::string_view(s).substr(desde, largo));
        EXPECT_EQ(img.ancho, esperados[i]);
        Imagen propio = icono::dibujar(esperados[i]);
        EXPECT_EQ(img.px, propio.px) << esperados[i];
    }
    Imagen grande = imagen::leer(png);
    EXPECT_EQ(grande.ancho, 512);
    EXPECT_EQ(grande.modo, imagen::Modo::RGBA);
    // Replaced on a second call.
    EXPECT_NO_THROW(icono::guardar());
}

TEST(IconoDibujo, RadioUnoRedondeaLaEsquina) {
    const auto pal = icono::paleta();
    // 32 px: 6-pixel tiles of radius 1 from (3, 3); 16 px: the 9-pixel highlighted tile of
    // radius 1 at (6, 6). The corner pixel shows what lies under, its neighbours the tile.
    struct Caso {
        int lado, x, y, ultimo;
        imagen::Color color;
    };
    for (const Caso& c : {Caso{32, 3, 3, 8, pal[1]}, Caso{16, 6, 6, 14, pal[0]}}) {
        SCOPED_TRACE(c.lado);
        const Imagen img = icono::dibujar(c.lado);
        for (auto [x, y] : {std::pair{c.x, c.y}, std::pair{c.ultimo, c.y}, std::pair{c.x, c.ultimo},
                            std::pair{c.ultimo, c.ultimo}})
            EXPECT_NE(px(img, x, y), opaco(c.color)) << x << "," << y;
        EXPECT_EQ(px(img, c.x + 1, c.y), opaco(c.color));
        EXPECT_EQ(px(img, c.x, c.y + 1), opaco(c.color));
    }
}
