// Collages of every count from 1 to 33 items, drawn for real through the dispatcher and through
// collage() itself: the tiles drawn are those of the count's grid, every one inside the content
// area and above the caption, and the dispatcher's title counts exactly the tiles drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/rutas.hpp"
#include "rendering/collage.hpp"
#include "rendering/collage_disposicion.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/modos.hpp"
#include "rendering/modos_marco.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

using imagen::Imagen;

namespace {

constexpr int N_MAX = 33;

// 33 saturated colours, at least 50 apart in some channel, none grey (the caption and the names
// are grey-white) and all far brighter than the darkened backdrop.
std::vector<std::array<int, 3>> colores() {
    std::vector<std::array<int, 3>> v;
    for (int r : {90, 150, 210})
        for (int g : {90, 150, 210, 250})
            for (int b : {90, 150, 210})
                if (!(r == g && g == b) && v.size() < N_MAX) v.push_back({r, g, b});
    return v;
}

// A flat cover with light noise, so that its JPEG passes the 8000 bytes the cache trusts.
std::string tapa(const std::array<int, 3>& c) {
    Imagen img = imagen::nueva(300, 300, imagen::Modo::RGB);
    unsigned azar = 12345;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            for (int k = 0; k < 3; ++k) {
                azar = azar * 1103515245u + 12345u;
                img.en(x, y)[k] =
                    static_cast<std::uint8_t>(c[k] + static_cast<int>(azar >> 29) - 3);
            }
    return imagen::codificar_jpeg(img, 100);
}

struct Caja {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int muestras = 0;
};

// Where each tile colour shows (sampled every 3 px), and the lowest row with the caption's
// grey-white ink below the tiles.
struct Lectura {
    std::vector<Caja> teselas;  // only the colours that show
    int tinta_gris_max_y = -1;
};

// The extent of the rows (or columns) that a colour fills at least half as much as its fullest
// one: a tile's square, without the odd antialiased text pixel of a similar tint.
void extension(const std::vector<int>& cuenta, int& desde, int& hasta) {
    const int mas = *std::max_element(cuenta.begin(), cuenta.end());
    desde = 1 << 30, hasta = -1;
    for (int i = 0; i < static_cast<int>(cuenta.size()); ++i)
        if (mas > 0 && cuenta[i] * 2 >= mas) desde = std::min(desde, i * 3), hasta = i * 3;
}

Lectura leer(const Imagen& img, const std::vector<std::array<int, 3>>& cs) {
    const int filas = (img.alto + 2) / 3, columnas = (img.ancho + 2) / 3;
    std::vector<std::vector<int>> por_fila(cs.size(), std::vector<int>(filas)),
        por_columna(cs.size(), std::vector<int>(columnas));
    std::vector<int> muestras(cs.size());
    Lectura l;
    for (int y = 0; y < img.alto; y += 3)
        for (int x = 0; x < img.ancho; x += 3) {
            const std::uint8_t* p = img.en(x, y);
            const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            if (mn > 120 && mx - mn < 16) l.tinta_gris_max_y = std::max(l.tinta_gris_max_y, y);
            for (std::size_t i = 0; i < cs.size(); ++i) {
                if (std::abs(p[0] - cs[i][0]) > 20 || std::abs(p[1] - cs[i][1]) > 20 ||
                    std::abs(p[2] - cs[i][2]) > 20)
                    continue;
                ++por_fila[i][y / 3], ++por_columna[i][x / 3], ++muestras[i];
            }
        }
    // A tile shows as a whole square of its colour; text in a similar tint matches far less.
    const int mas = *std::max_element(muestras.begin(), muestras.end());
    for (std::size_t i = 0; i < cs.size(); ++i) {
        if (muestras[i] == 0 || muestras[i] * 3 < mas) continue;
        Caja c;
        c.muestras = muestras[i];
        extension(por_columna[i], c.x0, c.x1);
        extension(por_fila[i], c.y0, c.y1);
        l.teselas.push_back(c);
    }
    return l;
}

// The tiles are the count's grid, equal squares inside the area (547, 120)-(2501, 1340), and
// the caption's ink lies below every one of them.
void comprobar(const Imagen& img, int n, const std::vector<std::array<int, 3>>& cs) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const Lectura l = leer(img, cs);
    const int esperadas = modos::_grilla_simetrica(n).usadas;
    ASSERT_EQ(static_cast<int>(l.teselas.size()), esperadas);
    const Caja& a = l.teselas.front();
    int fondo_teselas = 0;
    for (const Caja& c : l.teselas) {
        EXPECT_GE(c.x0, 547);
        EXPECT_LE(c.x1, 2501);
        EXPECT_GE(c.y0, 120);
        EXPECT_LE(c.y1, 1340);
        EXPECT_NEAR(c.x1 - c.x0, a.x1 - a.x0, 4);
        EXPECT_NEAR(c.y1 - c.y0, c.x1 - c.x0, 4);
        fondo_teselas = std::max(fondo_teselas, c.y1);
    }
    EXPECT_GT(l.tinta_gris_max_y, fondo_teselas);
    EXPECT_LT(l.tinta_gris_max_y, 1340);
}

// One case per count, so that each draws its two collages on its own.
class CollagesDeUnoATreintaYTres : public prueba::ConDatos,
                                   public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
        std::filesystem::create_directories(rutas::CACHE_TAPAS());
        nlohmann::json discos = nlohmann::json::array();
        for (int i = 0; i < N_MAX; ++i) {
            const std::string archivo = "/t" + std::to_string(i) + ".jpg";
            discos.push_back(
                {{"name", "Disco " + std::to_string(i)},
                 {"artist", {{"name", "Banda " + std::to_string(i)}}},
                 {"playcount", std::to_string(100 - i)},
                 {"image",
                  {{{"size", "extralarge"}, {"#text", falso.base() + "/i/u/300x300" + archivo}}}}});
            items.push_back({falso.base() + "/i/u/770x0" + archivo, "Banda " + std::to_string(i),
                             "Disco " + std::to_string(i)});
            // Already in the cover cache, as after an earlier pass: only Last.fm is asked.
            std::ofstream(rutas::CACHE_TAPAS() / (modos::_clave_url(items.back().arte) + ".jpg"),
                          std::ios::binary)
                << tapa(cs[i]);
        }
        falso.responder("/2.0/", 200, nlohmann::json{{"topalbums", {{"album", discos}}}}.dump(),
                        {{"method", "user.gettopalbums"}});
    }

    prueba::ServicioFalso falso;
    const std::vector<std::array<int, 3>> cs = colores();
    std::vector<modos::ItemCollage> items;
    Config cfg = Config{
        {"usuario", "ana"}, {"api_key", "0123456789abcdef0123456789abcdef"}, {"idioma", "es"}};
};

// Pixels where the caption of `titulo` would be drawn at `y` and the image is not light, plus
// light grey pixels of that caption's rows where it would draw nothing.
int diferencias_de_rotulo(const Imagen& img, const std::string& titulo, int y) {
    Imagen capa = imagen::nueva(img.ancho, img.alto, imagen::Modo::RGBA);
    modos::_rotulo(capa, titulo, y);
    int distintos = 0;
    for (int yy = std::max(0, y - 8); yy < std::min(img.alto, y + 40); ++yy)
        for (int x = 0; x < img.ancho; ++x) {
            const int a = capa.en(x, yy)[3];
            const std::uint8_t* p = img.en(x, yy);
            const int mn = std::min({p[0], p[1], p[2]});
            distintos += (a >= 120 && mn < 70) || (a == 0 && mn > 110);
        }
    return distintos;
}

}  // namespace

TEST_P(CollagesDeUnoATreintaYTres, ElDespachadorDibujaLasTeselasQueSuTituloCuenta) {
    const int n = GetParam();
    const auto ruta = modos::generar(cfg, "discos", "overall", n);
    ASSERT_TRUE(ruta);
    const Imagen hecho = imagen::leer(*ruta);
    comprobar(hecho, n, cs);
    // The caption says how many tiles the grid holds, and stands where that grid puts it.
    const modos::Grilla g = modos::_grilla_simetrica(n);
    const auto d = modos::disponer_collage(modos::_caja(), g, n == 1, n == 1, true);
    EXPECT_LT(diferencias_de_rotulo(hecho, modos::titulo_de("discos", "overall", g.usadas, "es"),
                                    d.y_rotulo),
              12);
}

TEST_P(CollagesDeUnoATreintaYTres, CollageDirectoConYSinNombres) {
    const int n = GetParam();
    generar_fondos::aplicar_juego("segoe", "es");
    generar_fondos::aplicar_area();
    const std::vector<modos::ItemCollage> primeros(items.begin(), items.begin() + n);
    comprobar(modos::collage(primeros, std::string("Mis discos"), n % 2 == 1), n, cs);
}

INSTANTIATE_TEST_SUITE_P(Cantidades, CollagesDeUnoATreintaYTres, ::testing::Range(1, N_MAX + 1));

TEST(CollageGrilla, NuncaMasTeselasQueImagenes) {
    // A grid chosen by the caller is drawn as it is, and never with more tiles than items.
    const std::vector<modos::ItemCollage> ocho(8, {"http://127.0.0.1:9/x.jpg", "A", ""});
    EXPECT_THROW(modos::collage(ocho, modos::Grilla{3, 3, 9}, std::nullopt), std::invalid_argument);
    EXPECT_THROW(modos::collage({}, std::nullopt), std::invalid_argument);
}
