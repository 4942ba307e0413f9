// The listening clock's geometry and the icon's hand-set small sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "rendering/horarios_disposicion.hpp"
#include "rendering/icono_geometria.hpp"

using imagen::Caja;

namespace {
// The content area, in pixels as x0, y0, x1, y1, that the clock tests share; its centre is (1524,
// 730).
const Caja FABRICA{547, 120, 2501, 1340};
}

TEST(RelojGeometria, AreaDeFabricaConYSinTitulo) {
    auto con = modos::geometria_reloj(FABRICA, true);
    EXPECT_EQ(con.cx, 1524);
    EXPECT_EQ(con.cy, 695);
    EXPECT_EQ(con.r, 430);
    EXPECT_EQ(con.L, 868);
    // Peak at cy - 68, share at cy + 6, note at cy + 46.
    EXPECT_EQ(con.cy - 68, 627);
    EXPECT_EQ(con.cy + 6, 701);
    EXPECT_EQ(con.cy + 46, 741);
    // Without a title the clock sits at the area's middle, (120 + 1340) / 2 = 730; with one the
    // centre rises 35 pixels and the radius stays the same.
    auto sin = modos::geometria_reloj(FABRICA, false);
    EXPECT_EQ(sin.cy, 730);
    EXPECT_EQ(sin.r, 430);
}

TEST(RelojGeometria, AreaAngostaDejaElRadioBajoElHueco) {
    // Here the width is the limit: half of 400 less a margin of 60. The radius has no floor at the
    // hole's radius, so callers can get a smaller one.
    auto g = modos::geometria_reloj(Caja{0, 0, 400, 1600}, false);
    EXPECT_EQ(g.r, 140);  // 200 - 60
    EXPECT_LT(g.r, modos::RADIO_HUECO);
}

TEST(RelojBarras, LargoYBrillo) {
    EXPECT_EQ(modos::largo_barra(430, 0, 80), 168);  // hidden by the hole
    EXPECT_EQ(modos::largo_barra(430, 80, 80), 430);
    // Length grows linearly from 168 to the full radius: half the peak adds (430 - 168) / 2 = 131.
    EXPECT_EQ(modos::largo_barra(430, 40, 80), 168 + 131);
    EXPECT_DOUBLE_EQ(modos::brillo_barra(80, 80), 1.0);
    // Brightness runs from 0.42 to 1: 0.42 + 0.58 * 40 / 80 = 0.71.
    EXPECT_DOUBLE_EQ(modos::brillo_barra(40, 80), 0.71);
    // With no plays at all the peak is zero too; the result must be the floor, not the NaN of 0 /
    // 0.
    EXPECT_DOUBLE_EQ(modos::brillo_barra(0, 0), 0.42);
    // Degrees, with -90 at the top: each bar has a 15 degree slot and starts 1.6 into it, so bar 6
    // starts at -90 + 90 + 1.6.
    EXPECT_DOUBLE_EQ(modos::angulo_barra(0), -88.4);
    EXPECT_DOUBLE_EQ(modos::angulo_barra(6), 1.6);
}

TEST(RelojEtiquetas, EnElMedioDeLaBarra) {
    auto g = modos::geometria_reloj(FABRICA, true);
    auto [x0, y0] = modos::punto_etiqueta(g, 0);  // just right of the top
    EXPECT_GT(x0, g.cx);
    // Bar 0's slot is centred 7.5 degrees past the top, and the label's radius is 430 + 34 = 464.
    // y grows downwards, hence the minus.
    EXPECT_NEAR(y0, g.cy - 464 * std::cos(7.5 * std::numbers::pi / 180), 1e-9);
    auto [x6, y6] = modos::punto_etiqueta(g, 6);
    EXPECT_NEAR(x6, g.cx + 464 * std::cos(7.5 * std::numbers::pi / 180), 1e-9);
    EXPECT_GT(y6, g.cy);
}

TEST(RelojNota, EscaleraDeTamanos) {
    // A fake typeface: each character as wide as the size, plus spacing.
    modos::AnchoTexto ancho = [](const std::string& s, int tam, int ls) {
        // Spacing goes between characters only, so one gap fewer than characters: "corto" at 17
        // and 3 is 5 * 20 - 3 = 97.
        return static_cast<double>(s.size()) * (tam + ls) - ls;
    };
    EXPECT_EQ(modos::tam_nota("corto", ancho), (std::pair<int, int>{17, 3}));
    // 14 chars: 17+3 -> 277, 16+3 -> 263, 15+2 -> 236 fits.
    EXPECT_EQ(modos::tam_nota(std::string(14, 'x'), ancho), (std::pair<int, int>{15, 2}));
    // Never fits: the last pair anyway.
    EXPECT_EQ(modos::tam_nota(std::string(100, 'x'), ancho), (std::pair<int, int>{12, 1}));
}

TEST(IconoChicos, GeometriaDeLosTamanosFijados) {
    struct Caso {
        int lado, n, tile;
        // The -1 fills the unused fourth place of three-column grids; the loop stops at n before
        // reading it.
        int columnas[4];
        // The highlighted tile covers the last two columns and the gap between them: at 16 it
        // starts at column 1, x = 6, and is 4 + 1 + 4 = 9 wide.
        int destacado_en, destacado_lado;
    };
    const Caso casos[] = {
        {16, 3, 4, {1, 6, 11, -1}, 6, 9},
        {20, 3, 5, {2, 8, 14, -1}, 8, 11},
        {24, 4, 4, {2, 7, 12, 17}, 12, 9},
        {32, 4, 6, {3, 10, 17, 24}, 17, 13},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lado);
        auto ch = icono::chico_de(c.lado);
        // Must stop here when empty, since the lines below dereference it.
        ASSERT_TRUE(ch);
        EXPECT_EQ(ch->n, c.n);
        EXPECT_EQ(ch->tile, c.tile);
        for (int j = 0; j < c.n; ++j) EXPECT_EQ(icono::inicio_tile(*ch, j), c.columnas[j]);
        EXPECT_EQ(icono::inicio_destacado(*ch), c.destacado_en);
        EXPECT_EQ(icono::lado_destacado(*ch), c.destacado_lado);
    }
    EXPECT_FALSE(icono::chico_de(40));
}

TEST(IconoChicos, TamanoCercanoElMenorEnEmpate) {
    EXPECT_EQ(icono::chico_cercano(18), 16);  // tie between 16 and 20
    EXPECT_EQ(icono::chico_cercano(19), 20);
    EXPECT_EQ(icono::chico_cercano(28), 24);  // tie between 24 and 32
    EXPECT_EQ(icono::chico_cercano(39), 32);
    // Sizes beyond either end of the table take the nearest end.
    EXPECT_EQ(icono::chico_cercano(8), 16);
}

TEST(IconoPaleta, AcentosAtenuadosYOrdenDeTeselas) {
    const int esperado[10][3] = {{114, 116, 195}, {88, 136, 196}, {88, 167, 174}, {95, 161, 125},
                                 {141, 167, 103}, {193, 156, 95}, {196, 126, 84}, {187, 95, 92},
                                 {189, 112, 156}, {161, 163, 174}};
    auto p = icono::paleta();
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[i][k], esperado[i][k]) << i << "," << k;
    EXPECT_EQ(icono::color_de_tile(0), 1);
    EXPECT_EQ(icono::color_de_tile(3), 0);
    EXPECT_EQ(icono::color_de_tile(15), 0);
    EXPECT_TRUE(icono::bajo_destacado(4, 2, 2));
    // The highlight covers the last two rows and columns, so index 1 is under it in a grid of 3
    // but not in a grid of 4.
    EXPECT_TRUE(icono::bajo_destacado(3, 1, 2));
    EXPECT_FALSE(icono::bajo_destacado(4, 1, 3));
}
