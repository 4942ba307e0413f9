// The summary dispatcher and its frame against a fake Last.fm and image host: file names and
// reuse, titles per language, accents, broken images, and no data meaning no file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "foundation/rutas.hpp"
#include "listening/lastfm_datos.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/modos.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace fs = std::filesystem;
using imagen::Imagen;

namespace {

// A noisy cover, well above the 8000 bytes the cover cache trusts.
std::string jpeg_de(int r, int g, int b) {
    Imagen img = imagen::nueva(400, 400, imagen::Modo::RGB, imagen::rgb(r, g, b));
    for (int i = 0; i < 400; i += 8)
        imagen::linea(img, i, 0, 399 - i, 399, imagen::rgb(255 - r, (g + i) % 256, b / 2), 3);
    return imagen::codificar_jpeg(img, 95);
}

std::array<int, 3> px(const Imagen& img, int x, int y) {
    const auto* p = img.en(x, y);
    return {p[0], p[1], p[2]};
}

// Mean colour of a box.
std::array<int, 3> media(const Imagen& img, int x0, int y0, int lado) {
    long long suma[3] = {0, 0, 0};
    for (int y = y0; y < y0 + lado; ++y)
        for (int x = x0; x < x0 + lado; ++x)
            for (int k = 0; k < 3; ++k) suma[k] += img.en(x, y)[k];
    const long long n = static_cast<long long>(lado) * lado;
    return {static_cast<int>(suma[0] / n), static_cast<int>(suma[1] / n),
            static_cast<int>(suma[2] / n)};
}

void cerca(const std::array<int, 3>& a, const std::array<int, 3>& b, int tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << k;
}

class Modos : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
    }

    // The recorded top-albums reply with its images on the fake host; returns the five
    // 770x0 paths in order.
    std::vector<std::string> servir_discos() {
        std::string cuerpo = prueba::fixture("lastfm/user.gettopalbums.json");
        cuerpo = std::regex_replace(cuerpo, std::regex("https://lastfm\\.freetls\\.fastly\\.net"),
                                    falso.base());
        falso.responder("/2.0/", 200, cuerpo, {{"method", "user.gettopalbums"}});
        std::vector<std::string> rutas_770;
        for (const char* h :
             {"baad825eec21da267b92599dc9ed2f66.jpg", "ac8a5e157cd3b593fbda7ec19377521d.jpg",
              "5f47acfda92b4ff488a52aee4b80da3f.png", "f4241803c93d47478518a5b33e71f0ab.png",
              "39f11ca44c90a474db53c1f63b1baa5c.jpg"}) {
            rutas_770.push_back(std::string("/i/u/770x0/") + h);
            falso.responder(rutas_770.back(), 200, jpeg_de(200, 60, 40), {}, "GET");
        }
        return rutas_770;
    }

    prueba::ServicioFalso falso;
    Config cfg = Config{{"usuario", "ana"}, {"api_key", "0123456789abcdef0123456789abcdef"}};
};

}  // namespace

TEST(ModosNombres, FormatoDelArchivo) {
    struct Caso {
        bool titulo;
        const char* color;
        const char* esperado;
    };
    const Caso casos[] = {
        {true, "violeta", "discos 12month 16 es segoe violeta.jpg"},
        {false, "violeta", "discos 12month 16 es segoe violeta sin titulo.jpg"},
        {true, "", "discos 12month 16 es segoe.jpg"},
        {false, "", "discos 12month 16 es segoe sin titulo.jpg"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(modos::nombre_archivo("discos", "12month", 16, c.titulo, "es", "segoe", c.color),
                  c.esperado);
    // Settings never make the name leave the summary folder.
    const std::string raro =
        modos::nombre_archivo("discos", "../../x", 1, true, "es", "a/b\\c", "v");
    EXPECT_EQ(raro.find('/'), std::string::npos);
    EXPECT_EQ(raro.find('\\'), std::string::npos);
    EXPECT_EQ(raro.find(".."), std::string::npos);
    // Hand-written values of any length, or holding invisible characters, still give one valid
    // name.
    const std::string largo = modos::nombre_archivo("discos", "12month", 16, true, "es",
                                                    std::string(300, 'x'), "v\u202Eiolet\u200Fa");
    EXPECT_LE(largo.size(), 255u);
    EXPECT_EQ(largo.substr(largo.size() - 4), ".jpg");
    EXPECT_EQ(
        modos::nombre_archivo("discos", "12month", 16, true, "es", "segoe", "v\u202Eiolet\u200Fa"),
        "discos 12month 16 es segoe violeta.jpg");
}

TEST(ModosTitulos, PorTipoPeriodoEIdioma) {
    struct Caso {
        const char *tipo, *periodo;
        int n;
        const char *idioma, *esperado;
    };
    const Caso casos[] = {
        {"discos", "7day", 1, "es", "El disco más escuchado de la última semana"},
        {"discos", "overall", 16, "es", "16 discos más escuchados"},
        {"bandas", "1month", 4, "ru", "4 — лучшие исполнители за последний месяц"},
        {"sopa_generos", "overall", 0, "ja", "よく聴くジャンル"},
        {"sopa_generos", "7day", 37, "en", "Top genres of the last week"},
        {"disco_nuevo", "overall", 1, "es", "Disco nuevo del año"},
        {"tema", "1month", 1, "ja", "トップ曲 (過去1か月)"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(modos::titulo_de(c.tipo, c.periodo, c.n, c.idioma), c.esperado) << c.tipo;
}

TEST(ModosColores, ElegidoYRespaldo) {
    EXPECT_EQ(modos::color_elegido(Config::object()), imagen::rgb(124, 127, 212));
    EXPECT_EQ(modos::color_elegido(Config{{"color", "azul"}}), imagen::rgb(96, 148, 214));
    EXPECT_EQ(modos::color_elegido(Config{{"color", "fucsia"}}), imagen::rgb(124, 127, 212));
    EXPECT_EQ(modos::color_elegido(Config{{"color", ""}}), imagen::rgb(124, 127, 212));
    EXPECT_FALSE(modos::color_elegido(Config{{"color", "auto"}}));
}

TEST_F(Modos, AutoSinDiscosDaElAcentoDeRespaldo) {
    falso.responder("/2.0/", 200, R"({"topalbums":{"album":[]}})",
                    {{"method", "user.gettopalbums"}});
    cfg["color"] = "auto";
    EXPECT_EQ(modos::_acento_del_periodo(cfg, "7day"), imagen::rgb(210, 180, 120));
}

TEST_F(Modos, AutoTomaElAcentoDeLaTapaDelPrimerDisco) {
    servir_discos();
    cfg["color"] = "auto";
    const auto a = modos::_acento_del_periodo(cfg, "7day");
    EXPECT_NE(a, imagen::rgb(210, 180, 120));
    EXPECT_NE(a, imagen::rgb(124, 127, 212));
}

TEST_F(Modos, SinDatosNoHayArchivo) {
    falso.responder("/2.0/", 200, R"({"topalbums":{"album":[]}})",
                    {{"method", "user.gettopalbums"}});
    EXPECT_FALSE(modos::generar(cfg, "discos", "7day", 4));
    EXPECT_TRUE(!fs::exists(modos::SALIDA()) || fs::is_empty(modos::SALIDA()));
}

TEST_F(Modos, TipoDesconocidoFalla) {
    try {
        modos::generar(cfg, "mosaico", "7day", 4);
        FAIL() << "no fallo";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "modo desconocido: mosaico");
    }
    EXPECT_EQ(falso.cuantas(), 0u);
}

TEST_F(Modos, CollageGuardaReutilizaSeisHorasYNombre) {
    servir_discos();
    const auto ruta = modos::generar(cfg, "discos", "7day", 4);
    ASSERT_TRUE(ruta);
    EXPECT_EQ(*ruta, modos::SALIDA() / "discos 7day 4 es segoe violeta.jpg");
    const Imagen img = imagen::leer(*ruta);
    EXPECT_EQ(img.ancho, 2560);
    EXPECT_EQ(img.alto, 1600);
    const size_t pedidas = falso.cuantas();

    // 5 h 59 min old: returned untouched, nothing asked.
    const auto ahora = fs::file_time_type::clock::now();
    fs::last_write_time(*ruta, ahora - std::chrono::minutes(359));
    const auto antes = fs::last_write_time(*ruta);
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4), ruta);
    EXPECT_EQ(fs::last_write_time(*ruta), antes);
    EXPECT_EQ(falso.cuantas(), pedidas);

    // Exactly 6 hours old: rendered again.
    fs::last_write_time(*ruta, ahora - std::chrono::hours(6));
    const auto viejo = fs::last_write_time(*ruta);
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4), ruta);
    EXPECT_GT(fs::last_write_time(*ruta), viejo);

    // Another language or no titles is another file; the area alone is not.
    cfg["idioma"] = "ja";
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4)->filename(),
              "discos 7day 4 ja segoe violeta.jpg");
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4, {}, false)->filename(),
              "discos 7day 4 ja segoe violeta sin titulo.jpg");
    cfg["area"] = {0.1, 0.1, 0.9, 0.9};
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4)->filename(),
              "discos 7day 4 ja segoe violeta.jpg");
    EXPECT_EQ(modos::idioma_actual(), "ja");
}

TEST_F(Modos, ImagenRotaEsTeselaGrisYLaGrandeCaeALaChica) {
    const auto rutas_770 = servir_discos();
    // Album 0: garbage instead of an image. Album 1: the large size fails, the small one works.
    falso.responder(rutas_770[0], 200, std::string(20000, 'x'));
    falso.responder(rutas_770[1], 404, "no");
    const std::string chica = std::regex_replace(rutas_770[1], std::regex("770x0"), "300x300");
    falso.responder(chica, 200, jpeg_de(40, 200, 60));
    const auto ruta = modos::generar(cfg, "discos", "7day", 4, {}, false);
    ASSERT_TRUE(ruta);
    EXPECT_EQ(falso.cuantas(chica), 1u);
    const Imagen img = imagen::leer(*ruta);
    // 2x2 without names or title in the factory area: tiles of 591 from (924, 120).
    // Tile 0 is the grey placeholder; tile 1 shows the small cover (green-ish).
    cerca(px(img, 924 + 295, 120 + 295), {30, 30, 34}, 6);
    const auto t1 = media(img, 924 + 591 + 18, 120, 591);
    EXPECT_GT(t1[1], t1[0]);
}

// A collage drawn while one of its pictures could not be had (a grey tile) serves for now but
// is not the finished wallpaper: the next time its item comes up it is made again and asks for
// the picture again; once whole, it is reused as usual.
TEST_F(Modos, UnCollageConTeselasGrisesNoSeReutiliza) {
    const auto rutas_770 = servir_discos();
    const std::string chica = std::regex_replace(rutas_770[0], std::regex("770x0"), "300x300");
    falso.responder(rutas_770[0], 503, "ocupado");
    falso.responder(chica, 503, "ocupado");
    const auto ruta = modos::generar(cfg, "discos", "7day", 4, {}, false);
    ASSERT_TRUE(ruta);
    EXPECT_EQ(falso.cuantas(rutas_770[0]), 1u);

    // The picture is back: the collage is made again with it.
    falso.responder(rutas_770[0], 200, jpeg_de(40, 200, 60));
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4, {}, false), ruta);
    EXPECT_EQ(falso.cuantas(rutas_770[0]), 2u) << "the collage with a grey tile was reused";
    const auto t0 = media(imagen::leer(*ruta), 924, 120, 591);
    EXPECT_GT(t0[1], t0[0]) << "the tile shows the picture now";

    // Whole now: reused, nothing asked.
    const size_t pedidas = falso.cuantas();
    EXPECT_EQ(modos::generar(cfg, "discos", "7day", 4, {}, false), ruta);
    EXPECT_EQ(falso.cuantas(), pedidas);
}
