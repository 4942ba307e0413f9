// The clock, the word cloud and the cards drawn for real: bars where the plays are, captions
// only when words were placed, and cards that give up on an image they cannot get.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <set>

#include "foundation/rutas.hpp"
#include "rendering/fichas.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/horarios.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/modos_marco.hpp"
#include "rendering/sopa.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

using imagen::Imagen;
namespace gf = generar_fondos;

namespace {

std::array<int, 3> px(const Imagen& img, double x, double y) {
    const auto* p = img.en(static_cast<int>(x), static_cast<int>(y));
    return {p[0], p[1], p[2]};
}

void cerca(const std::array<int, 3>& a, const std::array<int, 3>& b, int tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "canal " << k;
}

// A point at radius rho in the middle of an hour's bar of the factory-area clock with a title.
std::pair<double, double> en_hora(int hora, double rho) {
    const double a = (hora * 15 - 90 + 7.5) * std::numbers::pi / 180;
    return {1524 + rho * std::cos(a), 695 + rho * std::sin(a)};
}

class Renderizadores : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        gf::aplicar_juego("segoe", "es");
        gf::aplicar_area();
        modos::fijar_idioma("es");
    }
};

}  // namespace

TEST_F(Renderizadores, RelojBarrasSegunLasEscuchas) {
    std::vector<lastfm_datos::Franja> filas;
    for (int h = 0; h < 24; ++h) filas.push_back({h, h == 6 ? 100 : h == 18 ? 50 : 0, 0});
    filas[6].porcentaje = 67;
    const imagen::Color acento = imagen::rgb(200, 100, 50);
    const Imagen img = modos::reloj_horarios(filas, std::string("Horas"), acento);
    ASSERT_EQ(img.ancho, 2560);
    // The peak hour at full brightness, alpha 210 over the dark backdrop.
    auto [x6, y6] = en_hora(6, 300);
    cerca(px(img, x6, y6), {166, 84, 44}, 14);
    // Half the plays: brightness 0.71, and the bar ends at 168 + (430 - 168) / 2 = 299.
    auto [x18, y18] = en_hora(18, 250);
    cerca(px(img, x18, y18), {118, 60, 31}, 14);
    auto [xf, yf] = en_hora(18, 330);
    EXPECT_LT(px(img, xf, yf)[0], 40);
    // No plays: no bar; inside the hole: nothing either.
    auto [x0, y0] = en_hora(0, 300);
    EXPECT_LT(px(img, x0, y0)[0], 40);
    EXPECT_LT(px(img, 1524 + 120, 695)[0], 40);
    // The peak hour's text stands above the centre.
    int claros = 0;
    for (int y = 695 - 68; y < 695 - 24; ++y)
        for (int x = 1524 - 80; x < 1524 + 80; ++x) claros += px(img, x, y)[0] > 150;
    EXPECT_GT(claros, 30);
}

TEST_F(Renderizadores, NubeRotuloSoloConPalabrasColocadas) {
    std::vector<int> pedidos;
    const modos::HacerTitulo hacer = [&](int n) {
        pedidos.push_back(n);
        return std::string("Tus generos");
    };
    const imagen::Color acento = imagen::rgb(200, 100, 50);
    const Imagen img = modos::nube({{"rock", 10}}, hacer, acento);
    EXPECT_EQ(pedidos, std::vector<int>{1});
    // The single word lands at the field's centre (1524, 692), in the darkened accent.
    int tinta = 0;
    for (int y = 692 - 40; y < 692 + 40; ++y)
        for (int x = 1524 - 200; x < 1524 + 200; ++x) {
            const auto c = px(img, x, y);
            tinta +=
                std::abs(c[0] - 144) < 20 && std::abs(c[1] - 72) < 20 && std::abs(c[2] - 36) < 20;
        }
    EXPECT_GT(tinta, 200);

    // An area too small for any word: no word, no caption asked for.
    pedidos.clear();
    gf::aplicar_area(Config{{"area", {0.0, 0.0, 0.02, 0.02}}});
    modos::nube({{"rock", 10}, {"jazz", 5}}, hacer, acento);
    EXPECT_TRUE(pedidos.empty());
}

TEST(FichasLinea, EscuchasYFecha) {
    // Noon UTC keeps the date the same in every time zone of the test machines.
    EXPECT_EQ(modos::linea_de_escuchas({"A", "", 57, 1706788800, ""}, "es"),
              "57 escuchas   \u00b7   desde el 01/02/24");
    EXPECT_EQ(modos::linea_de_escuchas({"A", "", 3, 0, ""}, "es"), "3 escuchas");
}

TEST_F(Renderizadores, FichaSinImagenEsNinguna) {
    prueba::ServicioFalso falso;
    falso.responder("/falta.jpg", 404, "no");
    falso.responder("/rota.jpg", 200, std::string(20000, 'x'));
    Imagen tapa = imagen::nueva(400, 400, imagen::Modo::RGB, imagen::rgb(90, 40, 160));
    for (int i = 0; i < 400; i += 6)
        imagen::linea(tapa, i, 0, 0, i, imagen::rgb(i % 256, 200, 90), 2);
    falso.responder("/foto.jpg", 200, imagen::codificar_jpeg(tapa, 95));

    lastfm_datos::ItemNuevo item{"Soda Stereo", "", 57, 1706788800, falso.base() + "/falta.jpg"};
    EXPECT_FALSE(modos::ficha_de(item, "es", false, std::string("Artista nuevo del año")));
    item.arte = falso.base() + "/rota.jpg";
    item.artista = "Sumo";
    EXPECT_FALSE(modos::ficha_de(item, "es", false, std::nullopt));
    item.arte = falso.base() + "/foto.jpg";
    item.artista = "Virus";
    const auto img = modos::ficha_de(item, "es", false, std::string("Artista nuevo del año"));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ancho, 2560);
    // An artist card's image is cached under the artist's key with "x" at the end.
    EXPECT_TRUE(std::filesystem::exists(rutas::CACHE_TAPAS() / "virusx.jpg"));
}

TEST(FichasClave, NombresEnOtraEscrituraNoCompartenImagen) {
    // Latin names keep the keys their cached files already have.
    EXPECT_EQ(modos::clave_de_ficha("Virus", ""), "virusx");
    EXPECT_EQ(modos::clave_de_ficha("Sigur Rós", "Ágætis byrjun"), "sigurrosagtisbyrjun");
    // Names wholly in another script: one key each, never the bare "x" nor one shared key.
    const std::vector<std::pair<std::string, std::string>> otros = {{"Кино", ""},
                                                                    {"Аквариум", ""},
                                                                    {"Кино", "Группа крови"},
                                                                    {"Аквариум", "Радио Африка"},
                                                                    {"きのこ帝国", ""},
                                                                    {"東京事変", "教育"},
                                                                    {"فيروز", ""},
                                                                    {"הדג נחש", ""}};
    std::set<std::string> claves;
    for (const auto& [artista, album] : otros) {
        const std::string k = modos::clave_de_ficha(artista, album);
        EXPECT_NE(k, "x") << artista;
        claves.insert(k);
    }
    EXPECT_EQ(claves.size(), otros.size());
}

TEST_F(Renderizadores, FichasCirilicasMuestranCadaUnaSuFoto) {
    prueba::ServicioFalso falso;
    const std::array<std::array<int, 3>, 2> colores = {{{200, 40, 40}, {40, 60, 200}}};
    for (int i = 0; i < 2; ++i) {
        Imagen foto = imagen::nueva(400, 400, imagen::Modo::RGB,
                                    imagen::rgb(colores[i][0], colores[i][1], colores[i][2]));
        for (int k = 0; k < 400; k += 9)
            imagen::linea(foto, k, 0, 0, k, imagen::rgb(k % 256, 90, 9));
        falso.responder("/foto" + std::to_string(i) + ".jpg", 200,
                        imagen::codificar_jpeg(foto, 95));
    }
    const lastfm_datos::ItemNuevo kino{"Кино", "", 12, 0, falso.base() + "/foto0.jpg"};
    const lastfm_datos::ItemNuevo akvarium{"Аквариум", "", 9, 0, falso.base() + "/foto1.jpg"};
    const auto a = modos::ficha_de(kino, "ru", false, std::nullopt);
    const auto b = modos::ficha_de(akvarium, "ru", false, std::nullopt);
    ASSERT_TRUE(a && b);
    // The cover stands at (1554, 436), 719 px: its middle shows each band's own photo.
    const auto ca = px(*a, 1554 + 360, 436 + 500), cb = px(*b, 1554 + 360, 436 + 500);
    EXPECT_GT(ca[0], ca[2] + 60);
    EXPECT_GT(cb[2], cb[0] + 60);
}
