// The word cloud's sizes, field, scales, tones and the spiral placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rendering/sopa_disposicion.hpp"

using namespace modos;
using imagen::Caja;

namespace {
const Caja FABRICA{547, 120, 2501, 1340};

// A fake typeface: ink as wide as 0.6 x size per character and as tall as the size.
Tinta medir_falso(const std::string& s, int tam) {
    const int w = static_cast<int>(0.6 * tam * static_cast<double>(caracteres_utf8(s)));
    return {0, 0, w, tam};
}

bool se_pisan(const Colocada& a, const Colocada& b) {
    return a.x - 6 < b.x + b.tinta.ancho() + 6 && b.x - 6 < a.x + a.tinta.ancho() + 6 &&
           a.y - 5 < b.y + b.tinta.alto() + 5 && b.y - 5 < a.y + a.tinta.alto() + 5;
}
}  // namespace

TEST(SopaTamanos, PesosYPalabrasLargas) {
    auto rel = relativos({10, 5, 0});
    EXPECT_DOUBLE_EQ(rel[0], 1.0);
    EXPECT_NEAR(rel[1], std::pow(0.5, 0.72), 1e-12);
    EXPECT_DOUBLE_EQ(rel[2], 0.0);
    // All weights equal (zero or not): every word has rel 0, so the unscaled size 15.
    for (auto pesos : {std::vector<double>{3, 3, 3}, std::vector<double>{0, 0}}) {
        for (double r : relativos(pesos)) EXPECT_DOUBLE_EQ(r, 0.0);
    }
    EXPECT_EQ(tam_palabra(0, 1, 5), 15);
    EXPECT_EQ(tam_palabra(1, 1, 5), 126);
    // A 20-character word is damped by (12/20)^0.3 before the 11 px floor.
    EXPECT_EQ(tam_palabra(1, 1, 20), static_cast<int>(126 * std::pow(0.6, 0.3)));
    EXPECT_EQ(tam_palabra(0, 0.4, 20), 11);
    EXPECT_EQ(tam_palabra(0, 1, 12), 15);  // exactly 12 characters: not damped
    EXPECT_EQ(caracteres_utf8("ДЖАЗ"), 4u);
    EXPECT_EQ(caracteres_utf8("ロック"), 3u);
}

TEST(SopaCampo, GeometriaDelAreaDeFabrica) {
    Campo c = campo_de(FABRICA, true);
    EXPECT_DOUBLE_EQ(c.cx, 1524);
    EXPECT_DOUBLE_EQ(c.cy, 692);
    EXPECT_NEAR(c.x0, 683.78, 1e-9);
    EXPECT_NEAR(c.y0, 200.08, 1e-9);
    EXPECT_NEAR(c.x1, 2364.22, 1e-9);
    EXPECT_NEAR(c.y1, 1183.92, 1e-9);
    EXPECT_NEAR(c.proporcion(), 1.708, 5e-4);
    Campo s = campo_de(FABRICA, false);
    EXPECT_DOUBLE_EQ(s.cy, 725);
    EXPECT_NEAR(s.alto(), 1040.6, 1e-9);
    EXPECT_NEAR(s.proporcion(), 1.6149, 5e-5);
}

TEST(SopaEscala, BaseAcotada) {
    EXPECT_DOUBLE_EQ(escala_base(1000, 0), 1.0);
    EXPECT_DOUBLE_EQ(escala_base(1e9, 1), 3.0);
    EXPECT_DOUBLE_EQ(escala_base(1, 1e9), 0.4);
    EXPECT_NEAR(escala_base(10000, 5200), 1.0, 1e-12);
}

TEST(SopaTonos, IndiceDecideTonoYSuavidad) {
    const imagen::Color acento = imagen::rgb(210, 180, 120);
    EXPECT_EQ(tono_palabra(0, 150, acento), imagen::rgb(151, 129, 86));
    EXPECT_EQ(tono_palabra(2, 150, acento), imagen::rgb(151, 129, 86));
    EXPECT_EQ(tono_palabra(50, 150, acento), imagen::rgb(125, 125, 130));
    EXPECT_EQ(tono_palabra(149, 150, acento), imagen::rgb(76, 76, 81));
    EXPECT_LT(suavidad_palabra(21, 150), 0.2);  // words 0..21 are sharp
    EXPECT_GE(suavidad_palabra(22, 150), 0.2);
    EXPECT_NEAR(suavidad_palabra(50, 150), 0.47, 0.005);
    EXPECT_DOUBLE_EQ(suavidad_palabra(149, 150), 1.4);
    EXPECT_DOUBLE_EQ(suavidad_palabra(0, 1), 0.0);
}

TEST(SopaEspiral, UnaPalabraCaeEnElCentroEnElPasoCero) {
    Campo c = campo_de(FABRICA, true);
    auto r = repartir({"ROCK"}, {1.0}, 1.0, c, medir_falso);
    ASSERT_EQ(r.size(), 1u);
    const int w = r[0].tinta.ancho(), h = r[0].tinta.alto();
    EXPECT_EQ(r[0].x, static_cast<int>(1524 - w / 2.0));
    EXPECT_EQ(r[0].y, static_cast<int>(692 - h / 2.0));
}

TEST(SopaEspiral, PalabrasSinSolaparseDentroDelCampo) {
    Campo c = campo_de(FABRICA, true);
    std::vector<std::string> textos;
    std::vector<double> pesos;
    for (int i = 0; i < 150; ++i) {
        textos.push_back("GENERO " + std::to_string(i));
        pesos.push_back(150 - i);
    }
    auto rel = relativos(pesos);
    auto r = mejor_reparto(textos, rel, c, medir_falso);
    ASSERT_FALSE(r.empty());
    for (std::size_t a = 0; a < r.size(); ++a) {
        EXPECT_GE(r[a].x - 6, c.x0);
        EXPECT_LE(r[a].x + r[a].tinta.ancho() + 6, c.x1);
        EXPECT_GE(r[a].y - 5, c.y0);
        EXPECT_LE(r[a].y + r[a].tinta.alto() + 5, c.y1);
        for (std::size_t b = a + 1; b < r.size(); ++b) EXPECT_FALSE(se_pisan(r[a], r[b]));
    }
    // Placement order is input order.
    for (std::size_t a = 1; a < r.size(); ++a) EXPECT_LT(r[a - 1].indice, r[a].indice);
}

TEST(SopaEspiral, PalabraMasAnchaQueElCampoSeOmite) {
    Campo c = campo_de(Caja{0, 0, 400, 400}, false);
    auto r = repartir({std::string(60, 'W'), "OK"}, {1.0, 1.0}, 1.0, c, medir_falso);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].indice, 1u);
}

TEST(SopaEscalas, DeIgualCantidadGanaLaMayor) {
    // Two words that always fit: the first scale (base x 1.15) places both and stops the search.
    Campo c = campo_de(FABRICA, true);
    std::vector<std::string> textos{"A", "B"};
    auto rel = relativos({1, 1});
    auto r = mejor_reparto(textos, rel, c, medir_falso);
    ASSERT_EQ(r.size(), 2u);
    double tinta = 2.0 * medir_falso("A", 15).ancho() * 15;
    EXPECT_EQ(r[0].tam, tam_palabra(0, escala_base(c.ancho() * c.alto(), tinta) * 1.15, 1));
}

TEST(SopaEscalas, SiLasGrandesColocanMenosSeUsaLaMasChica) {
    // A field with room for a few huge words only at the smaller scales.
    Campo c = campo_de(Caja{0, 0, 700, 300}, false);
    std::vector<std::string> textos(12, "PALABRA");
    auto rel = relativos(std::vector<double>(12, 1.0));
    auto r = mejor_reparto(textos, rel, c, medir_falso);
    EXPECT_GE(r.size(), 1u);
    // The chosen layout is as full as the best single scale around the base.
    double tinta = 12.0 * medir_falso("PALABRA", 15).ancho() * 15;
    const double base = escala_base(c.ancho() * c.alto(), tinta);
    std::size_t mejor = 0;
    for (double f : ESCALAS)
        mejor = std::max(mejor, repartir(textos, rel, base * f, c, medir_falso).size());
    EXPECT_EQ(r.size(), mejor);
}
