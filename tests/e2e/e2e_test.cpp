// End to end: the real program (`fondalia --una-vez`) as its own process, with a temporary home
// and data folder whose servicios.json points at the sample world on loopback, on a virtual X
// display with two monitors. Nothing inside the program is replaced.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/linux/proceso.hpp"
#include "mundo/mundo_falso.hpp"
#include "rendering/imagen/codecs.hpp"
#include "support/mensajes_del_log.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// One display and one sample world serve the whole suite, while each test has its own temporary
// folder. SetUp resets the world and writes the configuration, pasada runs the program to its end,
// and the tests then judge it from outside: log, state, files, requests counted by the world and
// screenshots. Files outlive a pass, so a second pasada in the same test starts from what the
// first one saved.
constexpr const char* MUNDO = FONDALIA_MUNDO;
// The bracketed part repeats the fuentes and idioma values that config() writes, so changing
// either there means changing this name too.
const std::string NORDLYS = "Nordlys - Polar Night - Aurora [segoe es 0.214-0.075-0.977-0.838].jpg";

class DeExtremoAExtremo : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // An early return leaves mundo null, which is the one thing SetUp checks before skipping.
        // That is why the world is created last, once the display and its monitors are known to
        // work.
        if (!prueba::PantallaVirtual::hay_xvfb()) return;
        pantalla = new prueba::PantallaVirtual("3840x1080x24");
        if (!pantalla->activa() || !pantalla->monitores(2, 1920, 1080)) return;
        mundo = new mundo::MundoFalso(MUNDO);
    }
    static void TearDownTestSuite() {
        // Either pointer can still be null after an early return from SetUpTestSuite; delete
        // accepts that.
        delete mundo;
        delete pantalla;
        mundo = nullptr;
        pantalla = nullptr;
    }

    void SetUp() override {
        if (!mundo) GTEST_SKIP() << "sin Xvfb o sin sus monitores";
        // The world outlives each test, so a track, an outage or requests left by the previous one
        // must be cleared here.
        mundo->sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora"});
        mundo->caer(false);
        mundo->olvidar();
        prueba::escribir(datos() / "servicios.json", mundo->servicios_json());
        config(json::object());
    }

    fs::path home() const { return tmp.ruta() / "home"; }
    fs::path datos() const { return tmp.ruta() / "appdata" / "Fondalia"; }
    fs::path ahora() const { return home() / "Pictures" / "Fondalia" / "sonando"; }
    fs::path curados() const { return home() / "Pictures" / "Fondalia" / "curados"; }

    // Each call rewrites the whole file from the base values, so nothing from an earlier call
    // remains. Keys in extra replace the base value entirely: passing incluidos swaps the list
    // instead of adding to it.
    void config(const json& extra) {
        json c = {{"usuario", "muestra"},
                  {"modo", "rotacion_interrumpida"},
                  {"interrumpir_en", "todos"},
                  {"fuentes", "segoe"},
                  {"idioma", "es"},
                  {"incluidos", json::array()}};
        c.update(extra);
        prueba::escribir(datos() / "config.json", c.dump(2));
    }

    // One pass of the real program; its exit status.
    int pasada() {
        // env -i drops the inherited environment, so the program sees just these four variables
        // and the developer's own home and display stay out of the test.
        const proceso::Resultado r = proceso::ejecutar(
            {"env", "-i", "HOME=" + home().string(), "APPDATA=" + (tmp.ruta() / "appdata").string(),
             "DISPLAY=" + pantalla->display(), "PATH=/usr/local/bin:/usr/bin:/bin",
             std::string(FONDALIA_BIN) + "/fondalia", "--una-vez"},
            120);
        // Keeps both streams of the latest pass, for the assertion messages.
        salida = r.salida + r.error;
        return r.estado;
    }

    // Log messages without their time stamps.
    std::vector<std::string> log() const {
        return prueba::mensajes_del_log(datos() / "now_playing.log");
    }
    json estado() const { return json::parse(prueba::leer(datos() / "estado_now_playing.json")); }

    // Mean colour of a 40 x 40 block of monitor `m` at (x, y), and of the same part of an image
    // shown there by feh --bg-fill (2560 x 1600 zoomed by 0.75 and cut 60 pixels at top and
    // bottom).
    static std::array<double, 3> en_pantalla(const prueba::Captura& c, int m, int x, int y) {
        std::array<double, 3> s{};
        for (int j = y; j < y + 40; ++j)
            for (int i = x; i < x + 40; ++i) {
                // A screenshot spans both monitors side by side: x = 200 on monitor 1 is read at
                // column 2120.
                const std::uint32_t p = c.color(m * 1920 + i, j);
                s[0] += (p >> 16) & 255, s[1] += (p >> 8) & 255, s[2] += p & 255;
            }
        for (double& v : s) v /= 1600;
        return s;
    }
    static std::array<double, 3> en_fondo(const imagen::Imagen& f, int x, int y) {
        std::array<double, 3> s{};
        // Undoes the zoom and the cut: screen point (200, 200) becomes image column 266 and row
        // 346, from 260 / 0.75. A side of 53 image pixels covers about the same area as 40 on
        // screen.
        const int x0 = static_cast<int>(x / 0.75), y0 = static_cast<int>((y + 60) / 0.75);
        for (int j = y0; j < y0 + 53; ++j)
            for (int i = x0; i < x0 + 53; ++i)
                for (int k = 0; k < 3; ++k) s[k] += f.en(i, j)[k];
        for (double& v : s) v /= 53 * 53;
        return s;
    }
    static void muestra(const prueba::Captura& c, int m, const imagen::Imagen& f) {
        // Blocks must fit both the monitor and the image. The farthest corner read here is image
        // column 2318 and row 1398, inside 2560 x 1600; on screen, x may reach 1880 and y 1040.
        for (const auto& [x, y] : {std::pair{200, 200}, {300, 850}, {1500, 500}, {1700, 950}}) {
            const auto a = en_pantalla(c, m, x, y), b = en_fondo(f, x, y);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], 24) << "monitor " << m << " en (" << x << ", " << y << ")";
        }
    }

    static prueba::PantallaVirtual* pantalla;
    static mundo::MundoFalso* mundo;
    prueba::CarpetaTemporal tmp;
    std::string salida;
};

prueba::PantallaVirtual* DeExtremoAExtremo::pantalla = nullptr;
mundo::MundoFalso* DeExtremoAExtremo::mundo = nullptr;

TEST_F(DeExtremoAExtremo, UnTemaQueSuenaEsElFondoYLaPasadaSiguienteCuestaUnaPeticion) {
    ASSERT_EQ(pasada(), 0) << salida;
    const fs::path fondo = ahora() / NORDLYS;
    ASSERT_TRUE(fs::exists(fondo)) << salida;
    // Compares the whole log, so an extra line such as a warning fails the test as well.
    EXPECT_EQ(log(), (std::vector<std::string>{"suena: Nordlys - Aurora  [Polar Night]",
                                               "    fondo nuevo: " + NORDLYS + " (itunes)",
                                               "    fondo -> " + NORDLYS}));
    const json e = estado();
    EXPECT_EQ(e["ultima_clave"], "nordlys|polarnight|aurora");
    EXPECT_EQ(e["ultima_ruta"], fondo.string());
    EXPECT_EQ(e["modo"], "ahora");
    // The cold pass: what is playing, the album in iTunes, the cover, the nationality.
    EXPECT_EQ(mundo->cuantos("lastfm", {{"method", "user.getrecenttracks"}, {"limit", "1"}}), 1u);
    // Lookups may take several requests, hence the lower bounds, but the cover has to be
    // downloaded exactly once.
    EXPECT_GE(mundo->cuantos("itunes"), 1u);
    EXPECT_EQ(mundo->cuantos("img"), 1u);
    EXPECT_GE(mundo->cuantos("musicbrainz"), 1u);
    EXPECT_GE(mundo->cuantos("wikidata"), 1u);
    EXPECT_NE(json::parse(prueba::leer(datos() / "resueltos.json"))["nordlys|polarnight"]["paises"],
              "");

    const auto captura = pantalla->capturar();
    ASSERT_TRUE(captura);
    const imagen::Imagen imagen = imagen::leer(fondo);
    muestra(*captura, 0, imagen);
    muestra(*captura, 1, imagen);

    // The warm pass: one request, nothing else.
    mundo->olvidar();
    // Taken between the passes: an unchanged write time shows that the second pass did not write
    // the wallpaper again.
    const auto antes = fs::last_write_time(fondo);
    ASSERT_EQ(pasada(), 0) << salida;
    EXPECT_EQ(mundo->cuantos(), 1u);
    // The log keeps growing across passes: three lines from the cold one and one from this.
    EXPECT_EQ(log().size(), 4u);
    EXPECT_EQ(log().back(), "suena: Nordlys - Aurora  [Polar Night]");
    EXPECT_EQ(fs::last_write_time(fondo), antes);
    EXPECT_EQ(estado(), e);
}

TEST_F(DeExtremoAExtremo, ConInterrumpirEnUnoElMonitorCeroSigueRotando) {
    fs::create_directories(curados());
    // The only image in the rotation, so what monitor 0 shows is predictable. Its size has to be
    // the 2560 x 1600 that en_fondo assumes.
    imagen::guardar_jpeg(imagen::nueva(2560, 1600, imagen::Modo::RGB, imagen::rgb(200, 30, 40)),
                         curados() / "rojo.jpg");
    config({{"interrumpir_en", "1"}, {"incluidos", {"curados"}}});
    ASSERT_EQ(pasada(), 0) << salida;
    const auto l = log();
    ASSERT_FALSE(l.empty());
    // The log counts monitors from 1, while interrumpir_en and the screenshot helpers count from
    // 0.
    EXPECT_EQ(l.back(), "    fondo -> " + NORDLYS + " (monitor 2)");
    const auto captura = pantalla->capturar();
    ASSERT_TRUE(captura);
    muestra(*captura, 0, imagen::leer(curados() / "rojo.jpg"));
    muestra(*captura, 1, imagen::leer(ahora() / NORDLYS));
    EXPECT_EQ(estado()["modo"], "ahora");
    // A single pass both rotates monitor 0 and sets the playing track on the other, so the state
    // records the two.
    EXPECT_TRUE(estado()["ultima_rotacion"].is_number());
}

TEST_F(DeExtremoAExtremo, LaCarpetaSePodaAlPasarElLimite) {
    fs::create_directories(ahora());
    // 26 files of 20 MiB make 520 MiB. Removing one leaves exactly 500, which the new wallpaper
    // pushes over the limit again, so two have to go.
    for (int i = 0; i < 26; ++i) {
        const fs::path p = ahora() / ("viejo " + std::to_string(i) + ".jpg");
        std::ofstream(p).close();
        fs::resize_file(p, 20u * 1024 * 1024);  // sparse: no disk used
        // Must come after the resize, which would refresh the write time. Ages run from 1 to 26
        // hours, making "viejo 25.jpg" the oldest.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1 + i));
    }
    ASSERT_EQ(pasada(), 0) << salida;
    std::uintmax_t total = 0;
    for (const auto& a : fs::directory_iterator(ahora())) total += fs::file_size(a.path());
    EXPECT_LE(total, 500u * 1024 * 1024);
    EXPECT_TRUE(fs::exists(ahora() / NORDLYS));
    EXPECT_FALSE(fs::exists(ahora() / "viejo 25.jpg"));
    const auto l = log();
    ASSERT_GE(l.size(), 3u);
    // rfind from position 0 tests the prefix only, since the size that follows depends on the new
    // wallpaper.
    EXPECT_EQ(l[2].rfind("    poda: borre 2 fondos viejos, la carpeta queda en ", 0), 0u) << l[2];
}

TEST_F(DeExtremoAExtremo, ConLosServiciosCaidosNoCambiaNada) {
    ASSERT_EQ(pasada(), 0) << salida;
    const json e = estado();
    const auto archivos = std::distance(fs::directory_iterator(ahora()), fs::directory_iterator());
    mundo->caer(true);
    // With the same track a working pass would leave the state alone too, so a new one is needed
    // for the comparison to prove anything.
    mundo->sonar(mundo::Tema{"Stahlwerk", "Maschinenraum", "Kathode"});
    // An outage is not a failed run: the exit status stays 0 and the log alone tells of it.
    ASSERT_EQ(pasada(), 0) << salida;
    EXPECT_EQ(estado(), e);
    EXPECT_EQ(std::distance(fs::directory_iterator(ahora()), fs::directory_iterator()), archivos);
    EXPECT_EQ(log().back().rfind("Last.fm no respondio (", 0), 0u) << log().back();
}

}  // namespace
