// Names in a script the chosen typefaces lack are drawn with a fallback face, not as boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/tipografia.hpp"
#include "rendering/respaldo_sistema.hpp"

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

// The fallback for a bold line is a bold face: the fixed fallbacks' bold faces (CJK, Armenian)
// and the system's choice at the font's weight (Thai, Devanagari, Ethiopic).
TEST(RespaldoDeFuentes, UnaLineaEnNegritaCaeEnCarasNegritas) {
    gf::aplicar_juego("segoe", "es");
    struct Caso {
        const gf::ArchivoFuente& archivo;
        bool negrita;
    };
    for (const Caso& c : {Caso{gf::F_REG(), false}, Caso{gf::F_SEMI(), true}}) {
        const imagen::Fuente f = gf::cargar_fuente(c.archivo, 40);
        ASSERT_EQ(f.peso() >= imagen::PESO_NEGRITA, c.negrita) << f.peso();
        for (const char* texto : {"ภาษาไทย", "東京事変", "Հայերեն", "हिन्दी", "ኢትዮጵያ"}) {
            SCOPED_TRACE(std::string(texto) + (c.negrita ? " negrita" : " normal"));
            const auto caras = f.caras(texto);
            ASSERT_FALSE(caras.empty());
            for (unsigned id : f.glifos(texto)) EXPECT_NE(id, 0u);
            for (const auto& cara : caras) {
                ASSERT_NE(cara, f.ruta());
                const imagen::Fuente respaldo = imagen::Fuente::cargar(cara, 20);
                EXPECT_EQ(respaldo.peso() >= imagen::PESO_NEGRITA, c.negrita)
                    << cara << " " << respaldo.peso();
            }
        }
    }
}

// Emoji and their sequences are one picture each from the system's colour face, scaled to
// the line and drawn in their own colours; symbols shown as text stay text.
TEST(RespaldoDeFuentes, LosEmojiSonDibujosEnColorDeLaCaraDeColor) {
    gf::aplicar_juego("segoe", "es");
    const auto color = gf::respaldo_del_sistema({0x1F600, 400, true});
    ASSERT_TRUE(color) << "no colour emoji face installed (fonts-noto-color-emoji)";
    const imagen::Fuente f = gf::cargar_fuente(gf::F_REG(), 48);
    for (const char* emoji : {"😀", "👍🏽", "👩‍👩‍👧", "🇪🇸", "❤️", "1️⃣",
                              "🏴󠁧󠁢󠁳󠁣󠁴󠁿"}) {
        SCOPED_TRACE(emoji);
        const auto ids = f.glifos(emoji);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_NE(ids[0], 0u);
        EXPECT_EQ(f.caras(emoji)[0], color->ruta);
        EXPECT_NEAR(f.avance(emoji), 48, 48 * 0.4);
        const imagen::Caja tinta = f.caja_tinta(emoji);
        EXPECT_NEAR(tinta.alto(), 48, 48 * 0.4);
        // Letter spacing goes between pictures, never inside a sequence.
        EXPECT_DOUBLE_EQ(f.ancho_espaciado(emoji, 10), f.avance(emoji));
    }
    EXPECT_DOUBLE_EQ(f.ancho_espaciado("😀😀", 10), 2 * f.avance("😀") + 10);
    EXPECT_NE(f.caras("♥")[0], color->ruta);
    EXPECT_EQ(f.caras("Ana 😀")[0], f.ruta());

    // Drawn white on a dark ground, the face is yellow: its own colours, not the text's.
    imagen::Imagen img = imagen::nueva(120, 80, imagen::Modo::RGB, {20, 20, 30, 255});
    f.dibujar(img, 10, 4, "😀", {255, 255, 255, 255});
    int amarillos = 0, blancos = 0;
    for (int y = 0; y < img.alto; ++y)
        for (int x = 0; x < img.ancho; ++x) {
            const auto* p = img.en(x, y);
            amarillos += p[0] > 200 && p[1] > 150 && p[2] < 110;
            blancos += p[0] > 240 && p[1] > 240 && p[2] > 240;
        }
    EXPECT_GT(amarillos, 600);
    EXPECT_LT(blancos, amarillos / 4);
}

// Han characters take the glyph forms of the readers a line is for, chosen by the line itself:
// kana make it Japanese, Hangul Korean, Han alone Simplified Chinese, or Traditional Chinese
// when a character exists only in traditional writing.
TEST(RespaldoDeFuentes, LosHanTomanLaFormaDeSusLectores) {
    using V = imagen::VarianteCjk;
    struct Caso {
        const char* texto;
        V variante;
        int cara;  // of the Noto CJK collection
    };
    const Caso casos[] = {
        {"门骨直说", V::china_simplificada, 2}, {"門骨直說", V::china_tradicional, 3},
        {"坂本龍一", V::china_tradicional, 3},  {"直说の骨", V::japonesa, 0},
        {"骨直 방탄소년단", V::coreana, 1},     {"Soda Stereo", V::japonesa, 0},
    };
    gf::aplicar_juego("segoe", "es");
    const imagen::Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(imagen::variante_cjk(c.texto), c.variante);
        if (std::string(c.texto) == "Soda Stereo") continue;
        // Every Han glyph is the one of that variant's face.
        const imagen::Fuente cjk = imagen::Fuente::cargar(
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 40, c.cara);
        const std::string han = std::string(c.texto).substr(0, 6);  // two Han characters
        const auto en_linea = f.glifos(c.texto);
        const auto propios = cjk.glifos(han);
        ASSERT_GE(en_linea.size(), 2u);
        EXPECT_EQ(std::vector<unsigned>(en_linea.begin(), en_linea.begin() + 2), propios);
    }
    // The Simplified and Japanese forms of 骨 differ: the test tells the faces apart.
    EXPECT_NE(f.glifos("骨直")[0], f.glifos("骨直の")[0]);
}

// A fallback reads as heavy as the line around it: Arabic and Hebrew beside Open Sans Light come
// from Noto Sans's light faces, beside Open Sans from its regular ones, beside Semibold from its
// bold ones.
TEST(RespaldoDeFuentes, ElRespaldoLlevaElPesoDeLaLinea) {
    gf::aplicar_juego("segoe", "es");
    struct Caso {
        const gf::ArchivoFuente& (*archivo)();
        const char* peso;
    };
    for (const Caso& c :
         {Caso{gf::F_LIGHT, "Light"}, Caso{gf::F_REG, "Regular"}, Caso{gf::F_SEMI, "Bold"}}) {
        const imagen::Fuente f = gf::cargar_fuente(c.archivo(), 40);
        for (const char* texto : {"فيروز", "הדג נחש"}) {
            SCOPED_TRACE(std::string(texto) + " " + c.peso);
            const auto caras = f.caras(texto);
            ASSERT_FALSE(caras.empty());
            for (const auto& cara : caras) {
                if (cara == f.ruta()) continue;  // the blank between words
                EXPECT_NE(cara.filename().string().find(std::string("-") + c.peso + ".ttf"),
                          std::string::npos)
                    << cara;
                EXPECT_EQ(cara.filename().string().rfind("NotoSans", 0), 0u) << cara;
            }
        }
    }
}

}  // namespace
