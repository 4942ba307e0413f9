// The now-playing composer: content-area geometry, typeface choice, text fitting, accent colour,
// names, the cover cache and the composition itself.
#include "rendering/generar_fondos.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace gf = generar_fondos;
using imagen::Imagen;
using imagen::Modo;
using testing::HasSubstr;

namespace {

// Every test starts from the default set and the factory area, as a fresh process does.
class Composer : public prueba::ConDatos {
  protected:
    void SetUp() override {
        prueba::ConDatos::SetUp();
        gf::aplicar_juego("");
        gf::aplicar_area();
    }
};

Config con_area(nlohmann::ordered_json area) {
    Config c = Config::object();
    c["area"] = std::move(area);
    return c;
}

// The reference box itself as a content area (scale exactly 1).
void area_de_referencia() {
    gf::aplicar_area(con_area({435.0 / 2560, 120.0 / 1600, 2500.0 / 2560, 1340.0 / 1600}));
}

double luz(const Imagen& img, imagen::Caja c) {
    double maximo = 0;
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x) {
            const auto* p = img.en(x, y);
            maximo = std::max(maximo, 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        }
    return maximo;
}

// A JPEG of noise, which compresses badly: well over 8000 bytes at 150 x 150.
std::string jpeg_de_ruido(int lado = 150) {
    Imagen img = imagen::nueva(lado, lado, Modo::RGB, imagen::gris(0));
    std::uint32_t x = 12345;
    for (int y = 0; y < lado; ++y)
        for (int i = 0; i < lado * 3; ++i) {
            x = x * 1664525u + 1013904223u;
            img.fila(y)[i] = static_cast<std::uint8_t>(x >> 24);
        }
    return imagen::codificar_jpeg(img, 95);
}

std::filesystem::path guardar_tapa(const std::filesystem::path& carpeta, const Imagen& img) {
    const auto ruta = carpeta / "tapa.jpg";
    imagen::guardar_jpeg(img, ruta, 95);
    return ruta;
}

}  // namespace

TEST_F(Composer, FactoryAreaGeometry) {
    EXPECT_EQ(gf::area_px(), (imagen::Caja{547, 120, 2501, 1340}));
    const double e = gf::escala_area();
    EXPECT_NEAR(e, 0.946247, 1e-6);
    EXPECT_EQ(gf::mover(1500, 420), std::make_pair(1554, 436));
    EXPECT_EQ(static_cast<int>(760 * e), 719);
    const int R = 1554 - static_cast<int>(120 * e);
    EXPECT_EQ(R, 1441);
    EXPECT_EQ(static_cast<int>(1080 * e), 1021);
    EXPECT_EQ(R - static_cast<int>(150 * e), 1300);
    EXPECT_EQ(gf::mover(0, 682).second, 684);
    EXPECT_EQ(gf::mover(0, 716).second, 716);
    const int tam[][2] = {{82, 77}, {40, 37}, {48, 45}, {28, 26}, {34, 32},
                          {22, 20}, {42, 39}, {36, 34}, {40, 37}, {14, 13}};
    for (const auto& [ref, esperado] : tam) EXPECT_EQ(static_cast<int>(ref * e), esperado) << ref;
}

TEST_F(Composer, ReferenceBoxMapsOntoItself) {
    area_de_referencia();
    EXPECT_EQ(gf::area_px(), (imagen::Caja{435, 120, 2500, 1340}));
    EXPECT_DOUBLE_EQ(gf::escala_area(), 1.0);
    EXPECT_EQ(gf::mover(1500, 420), std::make_pair(1500, 420));
    EXPECT_EQ(gf::mover(0, 682).second, 682);
    EXPECT_EQ(gf::mover(1380, 716), std::make_pair(1380, 716));
}

TEST_F(Composer, InvalidAreasMeanTheFactoryArea) {
    const nlohmann::ordered_json malas[] = {
        {0.1, 0.1, 0.9},         // three values
        {0.5, 0.1, 0.5, 0.9},    // x1 == x0
        {0.6, 0.1, 0.5, 0.9},    // inverted
        {0.1, 0.9, 0.9, 0.1},    // y inverted
        {0.1, "0.1", 0.9, 0.9},  // not a number
        "0.1,0.1,0.9,0.9",       // not a list
        {-0.1, 0.0, 1.2, 1.0},   // off the canvas
        {0, 0, 1e308, 1e308},   {-10, -10, 10, 10}, {0.0, 0.0, 1.0001, 1.0},
    };
    for (const auto& mala : malas) {
        gf::aplicar_area(con_area({0.0, 0.0, 1.0, 1.0}));
        ASSERT_EQ(gf::AREA(), (gf::Area{0, 0, 1, 1}));
        gf::aplicar_area(con_area(mala));
        EXPECT_EQ(gf::AREA(), gf::AREA_DE_FABRICA) << mala.dump();
    }
    gf::aplicar_area(Config::object());
    EXPECT_EQ(gf::AREA(), gf::AREA_DE_FABRICA);
}

TEST_F(Composer, TypefaceSetFollowsChoiceAndScript) {
    const auto& juegos = gf::JUEGOS();
    const auto* segoe = gf::buscar_juego(juegos, "segoe");
    const auto* titular = gf::buscar_juego(juegos, "titular");
    const auto* editorial = gf::buscar_juego(juegos, "editorial");
    ASSERT_TRUE(segoe && titular && editorial);
    struct Caso {
        const char* juego;
        const char* idioma;
        const gf::Juego* esperado;
    } casos[] = {
        {"", "", segoe},
        {"nope", "es", segoe},
        {"titular", "", titular},
        {"editorial", "es", editorial},
        {"editorial", "ru", segoe},
        {"editorial", "uk", segoe},
        {"editorial", "el", segoe},
        {"titular", "ru", titular},
        {"editorial", "ja", gf::buscar_juego(gf::POR_ESCRITURA(), "japones")},
        {"titular", "zh", gf::buscar_juego(gf::POR_ESCRITURA(), "chino")},
        {"segoe", "ko", gf::buscar_juego(gf::POR_ESCRITURA(), "coreano")},
    };
    for (const auto& c : casos) {
        ASSERT_NE(c.esperado, nullptr);
        gf::aplicar_juego(c.juego, c.idioma);
        EXPECT_EQ(gf::F_LIGHT(), c.esperado->nombre) << c.juego << " " << c.idioma;
        EXPECT_EQ(gf::F_SERIF_I(), c.esperado->album);
        EXPECT_EQ(gf::F_REG(), c.esperado->pie);
        EXPECT_EQ(gf::F_SEMI(), c.esperado->sopa);
    }
}

TEST_F(Composer, EveryFontOfThisPlatformLoadsAndMissingOnesNameTheFile) {
    for (const auto* lista : {&gf::JUEGOS(), &gf::POR_ESCRITURA()})
        for (const auto& [nombre, j] : *lista)
            for (const auto* a : {&j.nombre, &j.album, &j.pie, &j.sopa}) {
                if (!std::filesystem::exists(a->ruta)) GTEST_SKIP() << a->ruta << " not installed";
                EXPECT_NO_THROW(gf::cargar_fuente(*a, 20)) << nombre << " " << a->ruta;
            }
    // A missing file is drawn with another face; the log names it (fuente_ausente_test.cpp).
    EXPECT_NO_THROW(gf::cargar_fuente({"/nowhere/segoeuil.ttf", 0}, 20));
}

TEST_F(Composer, LetterSpacedWidthShrinkAndTruncate) {
    const auto f = gf::cargar_fuente(gf::F_LIGHT(), 40);
    EXPECT_EQ(gf::ancho_ls("", f, 9), 0);
    EXPECT_DOUBLE_EQ(gf::ancho_ls("AVA", f, 9), 2 * f.avance("A") + f.avance("V") + 18);
    EXPECT_DOUBLE_EQ(gf::ancho_ls("ñ", f, 9), f.avance("ñ"));

    // Shrink: the start size when it fits, the ladder in steps of 2, the minimum as fallback.
    EXPECT_EQ(gf::encoger("ABC", gf::F_LIGHT(), 77, 37, 9, 5000).tam(), 77);
    const double a75 = gf::ancho_ls("ARTIST NAME", gf::cargar_fuente(gf::F_LIGHT(), 75), 9);
    EXPECT_EQ(gf::encoger("ARTIST NAME", gf::F_LIGHT(), 77, 37, 9, a75).tam(), 75);
    EXPECT_EQ(gf::encoger("ARTIST NAME", gf::F_LIGHT(), 77, 37, 9, 10).tam(), 37);
    EXPECT_EQ(gf::encoger("ARTIST NAME", gf::F_LIGHT(), 30, 37, 9, 5000).tam(), 37);
    // An empty text fits at once.
    EXPECT_EQ(gf::encoger("", gf::F_SERIF_I(), 45, 26, 0, 1021).tam(), 45);

    // Truncate.
    EXPECT_EQ(gf::recortar("Short", f, 0, 1000), "Short");
    const std::string largo = "GODSPEED YOU, BLACK EMPEROR";
    const double hasta_coma = gf::ancho_ls("GODSPEED YOU, B...", f, 9) - 1;  // "B" cannot stay
    const std::string cortado = gf::recortar(largo, f, 9, hasta_coma);
    EXPECT_EQ(cortado, "GODSPEED YOU...");  // ", " removed before the dots
    EXPECT_LE(gf::ancho_ls(cortado, f, 9), hasta_coma);
    EXPECT_EQ(gf::recortar(largo, f, 9, 3), "...");
    EXPECT_EQ(gf::recortar("A - BCDEFGH", f, 0, gf::ancho_ls("A - ...", f, 0)), "A...");
}

TEST_F(Composer, FooterSplitsOnlyAtSeparators) {
    const auto f = gf::cargar_fuente(gf::F_REG(), 20);
    EXPECT_THAT(gf::repartir_pie({"1999", "Straße", "Argentina"}, f, 5, 5000),
                testing::ElementsAre("1999   /   STRASSE   /   ARGENTINA"));
    const double dos = gf::ancho_ls("1999   /   ARGENTINA / URUGUAY", f, 5);
    EXPECT_THAT(gf::repartir_pie({"1999", "Argentina / Uruguay", "Sello"}, f, 5, dos),
                testing::ElementsAre("1999   /   ARGENTINA / URUGUAY", "SELLO"));
    // A part too wide on its own line ends in "...".
    const auto lineas = gf::repartir_pie({"1999", std::string(80, 'x')}, f, 5, 400);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0], "1999");
    EXPECT_THAT(lineas[1], testing::EndsWith("..."));
    EXPECT_LE(gf::ancho_ls(lineas[1], f, 5), 400);
}

TEST_F(Composer, AccentColour) {
    EXPECT_EQ(gf::color_acento(imagen::nueva(300, 300, Modo::RGB, imagen::gris(128))),
              imagen::rgb(201, 175, 175));
    EXPECT_EQ(gf::color_acento(imagen::nueva(50, 50, Modo::RGB, imagen::gris(0))),
              imagen::rgb(201, 175, 175));
    // A mostly dark cover with a vivid red patch: the accent is a light red.
    Imagen tapa = imagen::nueva(400, 400, Modo::RGB, imagen::rgb(20, 20, 24));
    imagen::rectangulo(tapa, 100, 100, 300, 300, imagen::rgb(200, 30, 40));
    const auto c = gf::color_acento(tapa);
    EXPECT_GT(c[0], c[1] + 40);
    EXPECT_NEAR(c[1], c[2], 12);
    const double l = (std::max({c[0], c[1], c[2]}) + std::min({c[0], c[1], c[2]})) / 2.0 / 255;
    EXPECT_NEAR(l, 0.74, 0.01);
}

TEST_F(Composer, FileNamesAndKeys) {
    EXPECT_EQ(gf::normalizar("Sigur Rós"), "sigurros");
    EXPECT_EQ(gf::normalizar("AC/DC"), "acdc");
    EXPECT_EQ(gf::nombre_archivo("Björk", "Homogenic"), "Bjork - Homogenic.jpg");
    EXPECT_EQ(gf::nombre_archivo("AC/DC", "Who: Made * Who?  \t \"Live\""),
              "ACDC - Who Made Who Live.jpg");
    EXPECT_EQ(gf::nombre_archivo("  a ", " b  "), "a - b.jpg");
    EXPECT_EQ(gf::nombre_archivo("ﬁ", "²"), "fi - 2.jpg");  // compatibility forms
    EXPECT_EQ(gf::nombre_archivo("日本", "東京").size(), std::string("日本 - 東京.jpg").size());
    EXPECT_EQ(gf::nombre_archivo("A", "B", "segoe es 0.214-0.075-0.977-0.838"),
              "A - B [segoe es 0.214-0.075-0.977-0.838].jpg");

    // Over 120 characters: the body is cut (trailing blank dropped) and keeps a hash of the
    // whole, so names that differ only past the cut stay apart; the stamp stays whole.
    const std::string a100 = std::string(100, 'a');
    const std::string largo = gf::nombre_archivo(a100, std::string(100, 'b'), "segoe es x");
    EXPECT_EQ(largo.substr(0, 103), a100 + " - ");
    EXPECT_EQ(largo.size(), 120 + 11 + std::string(" [segoe es x].jpg").size());
    EXPECT_NE(largo, gf::nombre_archivo(a100, std::string(99, 'b') + "c", "segoe es x"));
    const std::string corto = gf::nombre_archivo(std::string(117, 'a'), "b");
    EXPECT_EQ(corto.substr(0, 120), std::string(117, 'a') + " -~");

    // Accents fold for Latin, Greek and Cyrillic letters only: marks that are part of other
    // scripts' letters stay (a Japanese voiced mark changes the word), and decomposed Hangul is
    // written as syllables.
    struct Caso {
        const char* que;
        std::string artista, titulo, esperado;
    };
    const std::vector<Caso> casos = {
        {"latina", "Sigur Rós", "Ágætis byrjun", "Sigur Ros - Agætis byrjun.jpg"},
        {"griega", "Χαρούλα", "Άστρα", "Χαρουλα - Αστρα.jpg"},
        {"cirilica", "Йожин", "Ёлка", "Иожин - Елка.jpg"},
        {"japonesa", "星野リズム", "でんき", "星野リズム - でんき.jpg"},
        {"japonesa descompuesta", "リス\u3099ム", "て\u3099", "リズム - で.jpg"},
        {"coreana en jamo", "\u1107\u1161\u11BC", "\u1110\u1161\u11AB", "방 - 탄.jpg"},
        {"devanagari", "क्षत्रिय", "स्त्री", "क्षत्रिय - स्त्री.jpg"},
        {"tailandesa", "คาราบาว", "ที่นี่", "คาราบาว - ที่นี่.jpg"},
        // Invisible characters never reach a name.
        {"bidi y controles", "a\u202Eb\u2066c\u2069",
         "d\u200F\x07"
         "e\x1b[0m\u00ADf",
         "abc - de[0mf.jpg"},
        {"dispositivo", "nul.", "x", "nul_. - x.jpg"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(gf::nombre_archivo(c.artista, c.titulo), c.esperado);
    }
    // The older rule is kept to find the files it named: every mark dropped; a name it cut at
    // 120 code points is not offered (another track could have had it).
    EXPECT_EQ(gf::nombre_archivo_previo("星野リズム", "でんき"), "星野リスム - てんき.jpg");
    EXPECT_EQ(gf::nombre_archivo_previo(std::string(116, 'a'), "b"),
              std::string(116, 'a') + " - b.jpg");
    EXPECT_EQ(gf::nombre_archivo_previo(std::string(117, 'a'), "b"), "");
}

// Cover-cache names: a key that fits is its own name, as before; a long one (a Japanese album of
// a hundred characters) is cut to the system's limit and keeps a hash, so two albums never share
// a file; a device name gets a suffix; invisible characters are escaped, and a cover an older
// version kept under such a key is taken over without a download.
TEST_F(Composer, CoverCacheNamesFitAndNeverCollide) {
    prueba::ServicioFalso falso;
    const std::string cuerpo = jpeg_de_ruido();
    falso.responder("/tapa.jpg", 200, cuerpo);
    const std::string url = falso.base() + "/tapa.jpg";
    std::string largo;
    for (int i = 0; i < 30; ++i) largo += "東京事変";
    const auto a = gf::bajar_tapa(url, largo + "閃光少女");
    const auto b = gf::bajar_tapa(url, largo + "能動的三分間");
    EXPECT_NE(a, b);
    for (const auto& p : {a, b}) {
        EXPECT_EQ(p.parent_path(), rutas::CACHE_TAPAS());
        EXPECT_LE(p.filename().string().size(), 255u);
        EXPECT_EQ(prueba::leer(p), cuerpo);
    }
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 2u);
    EXPECT_EQ(gf::bajar_tapa(url, largo + "閃光少女"), a);  // found again
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 2u);

    EXPECT_EQ(gf::bajar_tapa(url, "con").filename(), "con_.jpg");
    EXPECT_EQ(gf::bajar_tapa(url, "COM1").filename(), "COM1_.jpg");

    const std::string bidi = "ab\u202Ecd";
    prueba::escribir(rutas::CACHE_TAPAS() / (bidi + ".jpg"), cuerpo);
    const std::size_t antes = falso.cuantas("/tapa.jpg");
    const auto escapada = gf::bajar_tapa(url, bidi);
    EXPECT_EQ(escapada.filename(), "ab%E2%80%AEcd.jpg");
    EXPECT_EQ(prueba::leer(escapada), cuerpo);
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), antes);
    EXPECT_FALSE(std::filesystem::exists(rutas::CACHE_TAPAS() / (bidi + ".jpg")));
}

TEST_F(Composer, CoverCacheTrustsOnlyWholeImagesAbove8000Bytes) {
    prueba::ServicioFalso falso;
    const std::string cuerpo = jpeg_de_ruido();
    ASSERT_GT(cuerpo.size(), 9000u);
    falso.responder("/tapa.jpg", 200, cuerpo);
    falso.responder("/falla.jpg", 404, "no");
    const std::string url = falso.base() + "/tapa.jpg";

    const auto ruta = gf::bajar_tapa(url, "artistaalbum");
    EXPECT_EQ(ruta, rutas::CACHE_TAPAS() / "artistaalbum.jpg");
    EXPECT_EQ(prueba::leer(ruta), cuerpo);
    ASSERT_EQ(falso.cuantas("/tapa.jpg"), 1u);
    EXPECT_EQ(falso.peticiones()[0].cabecera("User-Agent"), http::AGENTE_DESCARGAS);

    // A whole image padded after its end: exactly 8000 bytes is fetched again, one more is trusted.
    const std::string chica = jpeg_de_ruido(16);
    ASSERT_LT(chica.size(), 8000u);
    prueba::escribir(ruta, chica + std::string(8000 - chica.size(), '\0'));
    gf::bajar_tapa(url, "artistaalbum");
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 2u);
    prueba::escribir(ruta, chica + std::string(8001 - chica.size(), '\0'));
    gf::bajar_tapa(url, "artistaalbum");
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 2u);
    EXPECT_EQ(prueba::leer(ruta).size(), 8001u);

    EXPECT_THROW(gf::bajar_tapa(falso.base() + "/falla.jpg", "otra"), http::ErrorHttp);
    EXPECT_FALSE(std::filesystem::exists(rutas::CACHE_TAPAS() / "otra.jpg"));
    // A key can never leave the cover folder.
    const auto raro = gf::bajar_tapa(url, "../../fuera");
    EXPECT_EQ(raro.parent_path(), rutas::CACHE_TAPAS());
}

// What arrives must decode whole before it is kept: a page served with 200, a file cut short and
// a header announcing a giant image each fail the download and leave nothing in the cache, so
// the next pass asks again. The same bytes found in the cache (kept by an older version) count as
// missing and are fetched again.
TEST_F(Composer, ACoverThatDoesNotDecodeWholeIsAFailedDownloadAndNeverCached) {
    const std::string jpeg = jpeg_de_ruido();
    // The frame header (SOF0: marker, length, precision, height, width) says 60000 x 60000.
    std::string gigante = jpeg;
    const std::size_t sof = gigante.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t i = sof + 5; i < sof + 9; ++i) gigante[i] = (i - sof) % 2 ? '\xEA' : '\x60';
    struct Caso {
        const char* clave;
        std::string cuerpo;
    };
    const Caso casos[] = {
        {"pagina", "<!doctype html><html><body>Not here</body></html>" + std::string(9000, ' ')},
        {"cortada", jpeg.substr(0, jpeg.size() / 2)},
        {"gigante", gigante},
    };
    prueba::ServicioFalso falso;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        ASSERT_GT(c.cuerpo.size(), 8000u);  // past the size a cached cover is trusted from
        falso.responder(std::string("/") + c.clave, 200, c.cuerpo);
        EXPECT_THROW(gf::bajar_tapa(falso.base() + "/" + c.clave, c.clave), imagen::ErrorImagen);
        EXPECT_FALSE(
            std::filesystem::exists(rutas::CACHE_TAPAS() / (std::string(c.clave) + ".jpg")));
        // Whole the next time: kept.
        falso.responder(std::string("/") + c.clave + "/entera", 200, jpeg);
        const std::string entera = falso.base() + "/" + c.clave + "/entera";
        EXPECT_EQ(prueba::leer(gf::bajar_tapa(entera, c.clave)), jpeg);
        EXPECT_EQ(falso.cuantas("/" + std::string(c.clave) + "/entera"), 1u);

        prueba::escribir(rutas::CACHE_TAPAS() / (std::string(c.clave) + ".jpg"), c.cuerpo);
        EXPECT_EQ(prueba::leer(gf::bajar_tapa(entera, c.clave)), jpeg);
        EXPECT_EQ(falso.cuantas("/" + std::string(c.clave) + "/entera"), 2u);
    }
}

// The pixels handed back with a cover are the file's: fetched, then found in the cache, then
// found under an older version's name (taken over). What the cache cannot vouch for (missing, cut
// short) is no cached cover, and the next request fetches it and hands back the fetched pixels.
TEST_F(Composer, ACoverComesWithThePixelsOfItsFile) {
    prueba::ServicioFalso falso;
    const std::string jpeg = jpeg_de_ruido();
    falso.responder("/tapa.jpg", 200, jpeg);
    const std::string url = falso.base() + "/tapa.jpg";
    auto iguales = [](const imagen::Imagen& a, const imagen::Imagen& b) {
        return a.ancho == b.ancho && a.alto == b.alto && a.modo == b.modo && a.px == b.px;
    };

    EXPECT_FALSE(gf::tapa_en_cache("clave").has_value());
    const gf::Tapa bajada = gf::tener_tapa(url, "clave");
    EXPECT_TRUE(iguales(bajada.imagen, imagen::leer(bajada.ruta)));
    const auto hallada = gf::tapa_en_cache("clave");
    ASSERT_TRUE(hallada.has_value());
    EXPECT_EQ(hallada->ruta, bajada.ruta);
    EXPECT_TRUE(iguales(hallada->imagen, bajada.imagen));
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 1u);

    // Kept by an older version under the name it gave a key holding an invisible character.
    const std::string bidi = "ab\u202Ecd";
    prueba::escribir(rutas::CACHE_TAPAS() / std::filesystem::u8path(bidi + ".jpg"), jpeg);
    const auto antigua = gf::tapa_en_cache(bidi);
    ASSERT_TRUE(antigua.has_value());
    EXPECT_EQ(antigua->ruta.filename(), "ab%E2%80%AEcd.jpg");
    EXPECT_TRUE(iguales(antigua->imagen, bajada.imagen));

    prueba::escribir(bajada.ruta, jpeg.substr(0, jpeg.size() - 100));
    EXPECT_FALSE(gf::tapa_en_cache("clave").has_value());
    EXPECT_TRUE(iguales(gf::tener_tapa(url, "clave").imagen, bajada.imagen));
    EXPECT_EQ(falso.cuantas("/tapa.jpg"), 2u);
}

TEST_F(Composer, ComposesTheFactoryLayout) {
    // A 1200 x 1000 cover: red side bands that the centred square must cut away.
    Imagen tapa = imagen::nueva(1200, 1000, Modo::RGB, imagen::rgb(230, 20, 20));
    imagen::rectangulo(tapa, 100, 0, 1099, 999, imagen::rgb(30, 60, 200));
    const auto ruta = guardar_tapa(tmp.ruta(), tapa);
    gf::DatosFondo meta{"Artist", "", "Album Title", "Track", "1999", "Argentina", ""};
    const Imagen f = gf::componer(ruta, meta);
    ASSERT_EQ(f.ancho, gf::W);
    ASSERT_EQ(f.alto, gf::H);
    ASSERT_EQ(f.modo, Modo::RGB);
    // Cover at (1554, 436), side 719, outlined in white; no red from the cut bands inside.
    for (auto [x, y] :
         {std::pair{1554, 436}, {1554 + 718, 436 + 718}, {1554, 436 + 300}, {1554 + 400, 436}})
        EXPECT_EQ(imagen::rgb(f.en(x, y)[0], f.en(x, y)[1], f.en(x, y)[2]), imagen::gris(255))
            << x << "," << y;
    for (int x = 1556; x < 1554 + 717; x += 7) {
        const auto* p = f.en(x, 436 + 360);
        EXPECT_LT(p[0], 90) << x;
        EXPECT_GT(p[2], 150) << x;
    }
    // The rule: 3 rows at y 684..686 from x 1300 to 1441, in the accent colour.
    const auto acento = gf::color_acento(imagen::region(imagen::leer(ruta), {100, 0, 1100, 1000}));
    for (auto [x, y] : {std::pair{1300, 684}, {1441, 686}, {1370, 685}})
        EXPECT_EQ(imagen::rgb(f.en(x, y)[0], f.en(x, y)[1], f.en(x, y)[2]), acento)
            << x << "," << y;
    EXPECT_NE(imagen::rgb(f.en(1299, 685)[0], f.en(1299, 685)[1], f.en(1299, 685)[2]), acento);
    EXPECT_NE(imagen::rgb(f.en(1370, 687)[0], f.en(1370, 687)[1], f.en(1370, 687)[2]), acento);
    // The backdrop is dark: its corners sit well below the brightness target.
    EXPECT_LT(luz(f, {0, 0, 200, 200}), 52);
}

// A composition runs its steps on several cores, and the window composes previews beside one
// another: the same cover and names give the same pixels however many run at once.
TEST_F(Composer, TheSameCompositionAloneAndBesideOthers) {
    Imagen tapa = imagen::nueva(900, 700, Modo::RGB, imagen::rgb(200, 120, 40));
    imagen::elipse(tapa, 100, 50, 800, 650, imagen::rgb(20, 90, 210));
    const gf::DatosFondo meta{"Björk", "", "Homogenic", "Jóga", "1997", "Islandia", ""};
    const gf::DatosFondo otra{"Кино", "", "Группа крови", "Звезда", "1988", "", ""};
    const Imagen sola = gf::componer(tapa, meta);
    std::vector<Imagen> juntas(4);
    {
        std::vector<std::thread> hilos;
        for (std::size_t i = 0; i < juntas.size(); ++i)
            hilos.emplace_back(
                [&, i] { juntas[i] = gf::componer(tapa, i % 2 == 0 ? meta : otra); });
        for (auto& h : hilos) h.join();
    }
    EXPECT_TRUE(juntas[0].px == sola.px);
    EXPECT_TRUE(juntas[2].px == sola.px);
    EXPECT_TRUE(juntas[1].px == juntas[3].px);
    EXPECT_FALSE(juntas[1].px == sola.px);
}

TEST_F(Composer, EmptyFooterDrawsNothingBelowTheLastLine) {
    const auto ruta =
        guardar_tapa(tmp.ruta(), imagen::nueva(600, 600, Modo::RGB, imagen::rgb(90, 90, 100)));
    // Album without track: the footer would start trunc(40e) = 37 below the album line,
    // 716 + 77 + 39 + 45 + 37 = 914, and is 20 pixels tall.
    const imagen::Caja zona_pie{600, 914, 1442, 934};
    const Imagen sin = gf::componer(ruta, gf::DatosFondo{"A", "", "B", "", "", "", ""});
    EXPECT_LT(luz(sin, zona_pie), 90);
    const Imagen con = gf::componer(ruta, gf::DatosFondo{"A", "", "B", "", "1999", "", ""});
    EXPECT_GT(luz(con, zona_pie), 100);
    // The album line keeps its place when the album text is empty.
    const Imagen vacio = gf::componer(ruta, gf::DatosFondo{"A", "", "", "", "1999", "", ""});
    EXPECT_GT(luz(vacio, zona_pie), 100);
}

TEST_F(Composer, UnreadableCoverRaises) {
    prueba::escribir(tmp.ruta() / "roto.jpg", "not a jpeg");
    EXPECT_THROW(
        gf::componer(tmp.ruta() / "roto.jpg", gf::DatosFondo{"A", "", "B", "", "", "", ""}),
        imagen::ErrorImagen);
    EXPECT_THROW(
        gf::componer(tmp.ruta() / "none.jpg", gf::DatosFondo{"A", "", "B", "", "", "", ""}),
        imagen::ErrorImagen);
}
