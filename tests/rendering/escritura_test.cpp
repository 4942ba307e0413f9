// Names in every script: each character drawn with a face that has it (no missing-glyph boxes),
// right-to-left text in visual order with joined Arabic letters, and letter spacing between
// clusters but never inside a joined word.
#include <gtest/gtest.h>

#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/tipografia.hpp"

namespace gf = generar_fondos;
using imagen::Fuente;

namespace {

struct Nombre {
    const char* escritura;
    const char* texto;
};

// The names the wallpapers are tried with, in the scripts users listen in.
const std::vector<Nombre> NOMBRES = {
    {"latina con acentos", "Sigur Rós · Björk · Ñu Ça Ølver"},
    {"cirilica", "Кино — Аквариум"},
    {"griega", "Χαρούλα Αλεξίου"},
    {"japonesa", "きのこ帝国 · 東京事変"},
    {"coreana", "방탄소년단"},
    {"china", "周杰倫 王菲"},
    {"arabe", "فيروز"},
    {"hebrea", "הדג נחש 12"},
    {"tailandesa", "คาราบาว"},
    {"devanagari", "लता मंगेशकर"},
    {"etiope", "ጥላሁን ገሠሠ"},
    {"armenia", "Սիրուշո"},
    {"emoji", "Sade 😀 ♥ ★"},
    {"muy larga", "Godspeed You! Black Emperor & The Very Long Named Orchestra of Everything"},
};

std::vector<unsigned> ids(const Fuente& f, const std::vector<std::string>& letras) {
    std::vector<unsigned> v;
    for (const auto& l : letras)
        for (unsigned id : f.glifos(l)) v.push_back(id);
    return v;
}

class Escritura : public ::testing::Test {
  protected:
    void SetUp() override { gf::aplicar_juego("segoe", "es"); }
};

}  // namespace

TEST_F(Escritura, NingunNombreDibujaCajasDeGlifoFaltante) {
    for (const char* juego : {"segoe", "titular", "editorial"}) {
        gf::aplicar_juego(juego, "es");
        for (const auto* archivo :
             {&gf::F_LIGHT(), &gf::F_SERIF_I(), &gf::F_REG(), &gf::F_SEMI()}) {
            const Fuente f = gf::cargar_fuente(*archivo, 40);
            for (const Nombre& n : NOMBRES) {
                SCOPED_TRACE(std::string(juego) + " " + archivo->ruta.filename().string() + " " +
                             n.escritura);
                const auto g = f.glifos(n.texto);
                ASSERT_FALSE(g.empty());
                EXPECT_EQ(std::count(g.begin(), g.end(), 0u), 0);
                EXPECT_GT(f.ancho_espaciado(n.texto, 9), 0);
            }
        }
    }
}

TEST_F(Escritura, DerechaAIzquierdaEnOrdenVisual) {
    const Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    // Hebrew letters stand alone: the line shows "12", then each word's letters reversed, the
    // words in reverse order, with their spaces, both with and without letter spacing.
    // The blank between Hebrew words is drawn by the face of the words around it.
    const unsigned blanco = f.glifos("\u05D4 \u05D3")[1];
    std::vector<unsigned> esperado = ids(f, {"1", "2"});
    esperado.push_back(blanco);
    for (unsigned id : ids(f, {"ש", "ח", "נ"})) esperado.push_back(id);
    esperado.push_back(blanco);
    for (unsigned id : ids(f, {"ג", "ד", "ה"})) esperado.push_back(id);
    EXPECT_EQ(f.glifos("הדג נחש 12"), esperado);
    // A Latin name with a Hebrew one inside keeps its own order around it.
    EXPECT_EQ(f.glifos("Ofra הדג Haza"),
              ids(f, {"O", "f", "r", "a", " ", "ג", "ד", "ה", " ", "H", "a", "z", "a"}));
    // Arabic letters join: the word is not its isolated letters, neither in logical nor in
    // reversed order.
    const std::vector<std::string> letras = {"ف", "ي", "ر", "و", "ز"};
    std::vector<std::string> al_reves(letras.rbegin(), letras.rend());
    const auto palabra = f.glifos("فيروز");
    EXPECT_EQ(palabra.size(), 5u);
    EXPECT_NE(palabra, ids(f, letras));
    EXPECT_NE(palabra, ids(f, al_reves));
    // The word starts (visually, at the right) with the initial form of its first letter, which
    // is not its isolated form.
    EXPECT_NE(palabra.back(), f.glifos("ف").front());
}

TEST_F(Escritura, EspaciadoEntreGruposNuncaDentroDeUnaPalabraLigada) {
    const Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    const double ls = 9;
    struct Caso {
        const char* texto;
        int huecos;  // spacings the line gets
    };
    const Caso casos[] = {
        {"فيروز", 0},        // one joined word
        {"فيروز فيروز", 2},  // around the blank only
        {"הדג", 2},          // Hebrew letters stand alone
        {"Ro\u0301s", 2},    // the mark stays on its letter: 3 clusters
        {"लता", 0},          // Devanagari hangs from one head line
        {"คาราบาว", 6},      // Thai: 7 clusters
        {"Кино", 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_NEAR(f.ancho_espaciado(c.texto, ls), f.ancho_espaciado(c.texto, 0) + c.huecos * ls,
                    1e-9);
    }
}

TEST_F(Escritura, LineasLatinasSonLaSumaDeSusLetrasSolas) {
    // Spaced Latin, Cyrillic and Greek lines are their characters' own advances plus the
    // spacing: no kerning or ligature between letters the spacing keeps apart.
    for (const char* juego : {"segoe", "titular", "editorial"}) {
        gf::aplicar_juego(juego, "es");
        const Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 77);
        for (const char* texto :
             {"THE VELVET UNDERGROUND", "AV Tavoletta fi ffi", "SIGUR RÓS", "ΧΑΡΟΎΛΑ", "КИНО"}) {
            SCOPED_TRACE(std::string(juego) + " " + texto);
            double suma = 0;
            int n = 0;
            for (const auto& c : gf::caracteres(texto)) suma += f.avance(c), ++n;
            EXPECT_DOUBLE_EQ(f.ancho_espaciado(texto, 9), suma + 9.0 * (n - 1));
        }
    }
}

TEST_F(Escritura, LasLineasNoSalenDelAreaNiDelLienzo) {
    const auto tapa = std::filesystem::temp_directory_path() /
                      ("fondalia_escritura_" + std::to_string(::getpid()) + ".jpg");
    imagen::guardar_jpeg(imagen::nueva(500, 500, imagen::Modo::RGB, imagen::rgb(40, 40, 40)), tapa,
                         95);
    const std::string largo =
        "Godspeed You! Black Emperor & The Very Long Named Orchestra of Everything Else";
    const gf::DatosFondo meta{
        largo, "", largo, largo, "1999", "Canada / Argentina / Uruguay", "57 escuchas"};
    // Light ink in the columns [x0, x1) of the image.
    auto tinta = [](const imagen::Imagen& img, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < img.alto; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto* p = img.en(x, y);
                n += std::min({p[0], p[1], p[2]}) > 150;
            }
        return n;
    };
    // The area starts at x 768, but the design's width would start the lines at 651.
    gf::aplicar_area(Config{{"area", {0.3, 0.0, 1.0, 1.0}}});
    const imagen::Imagen a = gf::componer(tapa, meta);
    EXPECT_EQ(tinta(a, 0, 768), 0);
    EXPECT_GT(tinta(a, 768, 1588), 2000);
    // The whole canvas as the area: the design would start the artist at x -167.
    gf::aplicar_area(Config{{"area", {0.0, 0.0, 1.0, 1.0}}});
    const imagen::Imagen b = gf::componer(tapa, meta);
    EXPECT_EQ(tinta(b, 0, 2), 0);
    EXPECT_GT(tinta(b, 2, 1172), 2000);
    gf::aplicar_area();
    std::filesystem::remove(tapa);
}

TEST_F(Escritura, RecortarCabeYNoPartePalabrasNiMarcas) {
    const Fuente f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    struct Caso {
        std::string texto;
        double ancho;
    };
    std::string marcas;  // "é" written as a letter and its combining mark
    for (int i = 0; i < 30; ++i) marcas += "e\u0301";
    const Caso casos[] = {
        {"فيروز فيروز فيروز فيروز فيروز فيروز", 300},
        {"הדג נחש הדג נחש הדג נחש 1234567", 300},
        {marcas, 200},
        {"लता मंगेशकर लता मंगेशकर लता मंगेशकर", 300},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        ASSERT_GT(gf::ancho_ls(c.texto, f, 9), c.ancho);
        const std::string r = gf::recortar(c.texto, f, 9, c.ancho);
        ASSERT_GE(r.size(), 3u);
        EXPECT_EQ(r.substr(r.size() - 3), "...");
        EXPECT_LE(gf::ancho_ls(r, f, 9), c.ancho);
        // What stays is a prefix of the text, cut between user-perceived characters.
        const std::string resto = r.substr(0, r.size() - 3);
        EXPECT_EQ(c.texto.compare(0, resto.size(), resto), 0);
        EXPECT_GT(resto.size(), 0u);
        if (c.texto == marcas) {
            EXPECT_EQ(resto.size() % 3, 0u);  // "e" + 2-byte mark
        }
    }
}

namespace {

std::string veces(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Whether byte `corte` of `texto` falls between two user-perceived characters.
bool entre_grafemas(const std::string& texto, std::size_t corte) {
    const icu::UnicodeString todo = icu::UnicodeString::fromUTF8(texto);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
    it->setText(todo);
    return it->isBoundary(icu::UnicodeString::fromUTF8(texto.substr(0, corte)).length());
}

}  // namespace

// Long names through the lines of a card (the composer's artist, album and track lines at their
// smallest sizes, 1021 px) and of a collage tile (name and album under a 400 px tile): each cut
// ends between whole characters, never passes the line and uses at least 90 % of it.
TEST_F(Escritura, LineasCortadasEntreGrafemasYLlenas) {
    const std::string bandera = "\U0001F1E6\U0001F1F7";
    const std::string pulgar = "\U0001F44D\U0001F3FD";
    const std::string familia = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string jamo = "\u1109\u1173\u11AF\u1105\u1175";  // 슬리 as jamo
    struct Texto {
        const char* escritura;
        std::string valor;
    };
    const std::vector<Texto> textos = {
        {"banderas", veces(bandera, 40)},
        {"pulgares", veces(pulgar + " ", 40)},
        {"familias", veces(familia, 40)},
        {"jamo", veces(jamo + " ", 60)},
        {"japonesa", veces("ずっとどこまでもいっしょにいこうよ", 3)},
        {"latina", veces("GODSPEED YOU! BLACK EMPEROR ", 4)},
        {"arabe", veces("سألوني الناس عنك ", 8)},
        {"devanagari", veces("क्षत्रिय स्त्री ", 10)},
        {"tailandesa", veces("คิดถึงเธอทุกวันที่ฝนตก", 4)},
    };
    struct Linea {
        const char* que;
        const gf::ArchivoFuente& (*archivo)();
        int tam;
        double ls, ancho;
    };
    const Linea lineas[] = {
        {"ficha: artista", gf::F_LIGHT, 37, 9, 1021},  {"ficha: album", gf::F_SERIF_I, 26, 0, 1021},
        {"ficha: tema", gf::F_LIGHT, 20, 2, 1021},     {"collage: nombre", gf::F_LIGHT, 22, 3, 400},
        {"collage: album", gf::F_SERIF_I, 18, 0, 400},
    };
    for (const Linea& l : lineas) {
        const Fuente f = gf::cargar_fuente(l.archivo(), l.tam);
        for (const Texto& x : textos) {
            SCOPED_TRACE(std::string(l.que) + " " + x.escritura);
            const std::string t = x.valor + x.valor;  // past the widest line in every face
            ASSERT_GT(gf::ancho_ls(t, f, l.ls), l.ancho);
            const std::string r = gf::recortar(t, f, l.ls, l.ancho);
            ASSERT_GE(r.size(), 3u);
            ASSERT_EQ(r.substr(r.size() - 3), "...");
            const std::string resto = r.substr(0, r.size() - 3);
            EXPECT_EQ(t.compare(0, resto.size(), resto), 0);
            EXPECT_TRUE(entre_grafemas(t, resto.size())) << resto;
            const double ancho = gf::ancho_ls(r, f, l.ls);
            EXPECT_LE(ancho, l.ancho);
            EXPECT_GE(ancho, 0.9 * l.ancho) << resto;
        }
    }
}
