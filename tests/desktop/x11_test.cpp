// The X11 backend for real: Xvfb with two RandR monitors, feh painting the root window, and a
// screenshot showing each monitor's image.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/linux/fondos_linux.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets its own virtual display, paints it through the monitores calls and reads pixels
// back from a screenshot. SetUp installs a platform forced to X11 as shared state, so TearDown
// calls restablecer before it destroys the display. imagen writes solid JPEGs of known colour, and
// comprobar checks sampled points against them through parecido.
constexpr std::uint32_t ROJO = 0xff0000, AZUL = 0x0000ff, VERDE = 0x00ff00;

// Solid colours survive JPEG within a few levels.
bool parecido(std::uint32_t a, std::uint32_t b) {
    for (int d = 0; d < 24; d += 8) {
        // Takes one 8-bit channel per turn, blue first. 0xff0000 against 0xf01008 differs by 8, 16
        // and 15 and passes; red against blue already fails on the first channel, with 255.
        int x = static_cast<int>((a >> d) & 255), y = static_cast<int>((b >> d) & 255);
        if (std::abs(x - y) > 24) return false;
    }
    return true;
}

class X11Real : public prueba::ConDatos {
  protected:
    void SetUp() override {
        prueba::ConDatos::SetUp();
        // The skip returns from SetUp, but gtest still runs TearDown, which therefore has to cope
        // with a null pantalla_ and an empty home_.
        if (!prueba::PantallaVirtual::hay_xvfb()) GTEST_SKIP() << "Xvfb no esta instalado";
        if (const char* h = std::getenv("HOME")) home_ = h;
        setenv("HOME", tmp.ruta().c_str(), 1);  // feh writes its ~/.fehbg
        pantalla_ = std::make_unique<prueba::PantallaVirtual>("3840x1080x24");
        ASSERT_TRUE(pantalla_->activa());
        ASSERT_TRUE(pantalla_->monitores(2, 1920, 1080));
        fondos_linux::Opciones o;
        o.tipo = sesion::Tipo::x11;
        monitores::usar(fondos_linux::plataforma(o));
    }
    void TearDown() override {
        monitores::restablecer();
        pantalla_.reset();
        if (home_) setenv("HOME", home_->c_str(), 1);
    }
    fs::path imagen(const std::string& nombre, std::uint32_t color) {
        // Room for "#", six hex digits and the terminator, so the colour must not exceed 0xffffff.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06x", color);
        fs::path p = tmp.ruta() / "fotos" / nombre;
        fs::create_directories(p.parent_path());
        auto r = proceso::ejecutar(
            {"/usr/bin/convert", "-size", "320x200", std::string("xc:") + hex, p.string()});
        EXPECT_EQ(r.estado, 0) << r.error;
        return p;
    }
    // Samples both monitors' regions. FONDALIA_GUARDAR_CAPTURAS=<folder> also keeps a PNG.
    void comprobar(std::uint32_t izquierda, std::uint32_t derecha, const char* nombre) {
        std::optional<fs::path> png;
        if (const char* carpeta = std::getenv("FONDALIA_GUARDAR_CAPTURAS"))
            png = fs::path(carpeta) / nombre;
        auto captura = pantalla_->capturar(png);
        // A fatal assertion leaves only this helper; the calling test carries on with its next
        // step.
        ASSERT_TRUE(captura);
        ASSERT_EQ(captura->ancho, 3840);
        // The left monitor spans x 0 to 1919 and the right one 1920 to 3839, so 1900 and 1930
        // catch an image spilling over the seam.
        for (int x : {10, 960, 1900})
            EXPECT_TRUE(parecido(captura->color(x, 540), izquierda))
                << nombre << " x=" << x << " " << std::hex << captura->color(x, 540);
        for (int x : {1930, 2880, 3830})
            EXPECT_TRUE(parecido(captura->color(x, 540), derecha))
                << nombre << " x=" << x << " " << std::hex << captura->color(x, 540);
    }

    std::unique_ptr<prueba::PantallaVirtual> pantalla_;
    std::optional<std::string> home_;
};

TEST_F(X11Real, EachMonitorShowsItsOwnImageAndAReservedOneKeepsItsImage) {
    // Blanks, both kinds of quote and a "$" in the name expose any step that would pass the path
    // through a shell unquoted.
    const fs::path rojo = imagen("rojo 'uno' \"$x\".jpg", ROJO);
    const fs::path azul = imagen("azul.jpg", AZUL);
    const fs::path verde = imagen("verde.jpg", VERDE);

    EXPECT_EQ(monitores::cuantos(), 2);
    EXPECT_EQ(monitores::poner_en_cada_uno({rojo, azul}, std::nullopt), 2);
    comprobar(ROJO, AZUL, "x11_rojo_azul.png");

    // With monitor 0 reserved, the single image goes to the other one, and the red left by the
    // previous step must survive.
    EXPECT_EQ(monitores::poner_en_cada_uno({verde}, "0"), 1);
    comprobar(ROJO, VERDE, "x11_rojo_verde.png");

    monitores::poner_fondo(azul);
    comprobar(AZUL, AZUL, "x11_todo_azul.png");
}

}  // namespace
