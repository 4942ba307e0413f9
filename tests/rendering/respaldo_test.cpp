// Names in a script the chosen typefaces lack are drawn with a fallback face, not as boxes.
#include <gtest/gtest.h>

#include <string>

#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/tipografia.hpp"

namespace gf = generar_fondos;

namespace {

// Pixels of a text drawn white on black.
imagen::Imagen dibujado(const imagen::Fuente& f, const std::string& texto) {
    imagen::Imagen img = imagen::nueva(220, 80, imagen::Modo::L, {0, 0, 0, 255});
    f.dibujar(img, 4, 4, texto, {255, 255, 255, 255});
    return img;
}

TEST(RespaldoDeFuentes, LetrasQueLaFuenteNoTieneSeDibujanConOtraCara) {
    gf::aplicar_juego("segoe", "es");
    const imagen::Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 48);
    // Without a fallback both pairs would be the same two "missing glyph" boxes.
    const auto a = dibujado(f, "東京"), b = dibujado(f, "事変");
    EXPECT_NE(a.px, b.px);
    for (const char* texto : {"東京事変", "あいみょん", "방탄소년단"}) {
        SCOPED_TRACE(texto);
        EXPECT_GT(f.avance(texto), 0);
        EXPECT_GT(f.caja_tinta(texto).x1, 0);
    }
}

TEST(RespaldoDeFuentes, UnTextoMezcladoConservaLaParteLatinaConLaFuentePropia) {
    gf::aplicar_juego("segoe", "es");
    const imagen::Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    // The Latin part measures the same alone and ahead of Japanese text.
    EXPECT_DOUBLE_EQ(f.avance("Sakura "), f.avance("Sakura 東京") - f.avance("東京"));
    EXPECT_EQ(f.avance(""), 0);
}

}  // namespace
