/*
 * Checks where data and wallpapers go for a given program folder, environment and home, and which
 * of those folders get created. Most tests pass these inputs to calcular explicitly, so the
 * results do not hang on the machine's own settings. The asegurar tests then work on disk with
 * locations built by en_carpeta, and the last test reads the process-wide ones through its
 * fixture.
 */
#include "foundation/rutas.hpp"

#include <gtest/gtest.h>

#include "support/temporal.hpp"

namespace fs = std::filesystem;

namespace {

struct Caso {
    const char* nombre;
    bool portable_txt;
    bool config_json;
    const char* appdata;  // nullptr: unset
    bool windows;
    const char* datos;   // relative to the test folder
    const char* fondos;  // wallpaper root relative to the test folder
    bool portable;
};

TEST(Rutas, ModoSegunMarcadoresYEntorno) {
    // The portable marker outranks APPDATA and moves both roots beside the program. A config.json
    // alone moves only the data: wallpapers stay under home and PORTABLE is false.
    const Caso casos[] = {
        {"ambos marcadores: portable", true, true, "appdata", true, "prog", "prog/Fondalia", true},
        {"solo portable", true, false, nullptr, false, "prog", "prog/Fondalia", true},
        {"config al lado", false, true, "appdata", true, "prog", "home/Pictures/Fondalia", false},
        {"instalado con APPDATA", false, false, "appdata", true, "appdata/Fondalia",
         "home/Pictures/Fondalia", false},
        {"APPDATA vacio en Windows: home", false, false, "", true, "home/Fondalia",
         "home/Pictures/Fondalia", false},
        {"sin APPDATA en Windows: home", false, false, nullptr, true, "home/Fondalia",
         "home/Pictures/Fondalia", false},
        {"Linux sin APPDATA: XDG", false, false, nullptr, false, "home/.local/share/Fondalia",
         "home/Pictures/Fondalia", false},
        {"Linux con APPDATA", false, false, "appdata", false, "appdata/Fondalia",
         "home/Pictures/Fondalia", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new folder for each case, so that a marker file written for one cannot change the mode
        // of the next.
        prueba::CarpetaTemporal t;
        const fs::path prog = t.ruta() / "prog";
        fs::create_directories(prog);
        if (c.portable_txt) prueba::escribir(prog / "portable.txt", "");
        if (c.config_json) prueba::escribir(prog / "config.json", "{}");
        rutas::Entorno e;
        // An empty value must stay empty: joined to the test folder it would become a real path,
        // and the empty APPDATA case would no longer be tested.
        if (c.appdata) e.appdata = c.appdata[0] ? (t.ruta() / c.appdata).string() : "";
        e.windows = c.windows;
        const auto u = rutas::calcular(prog, e, t.ruta() / "home");
        EXPECT_EQ(u.DATOS, t.ruta() / c.datos);
        EXPECT_EQ(u.PORTABLE, c.portable);
        EXPECT_EQ(u.AHORA, t.ruta() / c.fondos / "sonando");
        EXPECT_EQ(u.RESUMEN, t.ruta() / c.fondos / "resumen");
        EXPECT_EQ(u.CURADOS, t.ruta() / c.fondos / "curados");
        EXPECT_EQ(u.CONFIG, u.DATOS / "config.json");
        EXPECT_EQ(u.ESTADO, u.DATOS / "estado_now_playing.json");
        EXPECT_EQ(u.LOG, u.DATOS / "now_playing.log");
        EXPECT_EQ(u.CACHE_TAPAS, u.DATOS / "cache");
    }
}

TEST(Rutas, SinAppdataEnWindowsVaALaCarpetaQueDiceElSistema) {
    prueba::CarpetaTemporal t;
    rutas::Entorno e;
    e.windows = true;
    // Used only while APPDATA is unset; both folders differ from home, so the result tells which
    // source was taken.
    e.appdata_del_sistema = t.ruta() / "Roaming";
    EXPECT_EQ(rutas::calcular(t.ruta() / "prog", e, t.ruta() / "home").DATOS,
              t.ruta() / "Roaming" / "Fondalia");
    // APPDATA, when set, still wins over what the system says.
    e.appdata = (t.ruta() / "appdata").string();
    EXPECT_EQ(rutas::calcular(t.ruta() / "prog", e, t.ruta() / "home").DATOS,
              t.ruta() / "appdata" / "Fondalia");
}

TEST(Rutas, XdgDataHomeSeRespetaSiEsAbsoluto) {
    prueba::CarpetaTemporal t;
    rutas::Entorno e;
    e.xdg_data_home = (t.ruta() / "xdg").string();
    EXPECT_EQ(rutas::calcular(t.ruta(), e, t.ruta() / "home").DATOS, t.ruta() / "xdg" / "Fondalia");
    // A relative value is ignored, not resolved against the working folder, and the default under
    // home applies.
    e.xdg_data_home = "relativa";
    EXPECT_EQ(rutas::calcular(t.ruta(), e, t.ruta() / "home").DATOS,
              t.ruta() / "home" / ".local" / "share" / "Fondalia");
}

TEST(Rutas, AsegurarCreaLasCarpetasMenosCurados) {
    prueba::CarpetaTemporal t;
    const auto u = rutas::en_carpeta(t.ruta() / "d", t.ruta() / "f");
    rutas::asegurar(u);
    rutas::asegurar(u);  // harmless again
    for (const auto& p : {u.DATOS, u.AHORA, u.RESUMEN, u.CACHE_TAPAS})
        EXPECT_TRUE(fs::is_directory(p)) << p;
    EXPECT_FALSE(fs::exists(u.CURADOS));
}

TEST(Rutas, AsegurarEnCarpetaDeSoloLecturaNoFalla) {
    prueba::CarpetaTemporal t;
    fs::create_directories(t.ruta() / "ro");
    // Without write permission the data folder cannot normally be created inside; asegurar must
    // absorb that failure.
    fs::permissions(t.ruta() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NO_THROW(rutas::asegurar(rutas::en_carpeta(t.ruta() / "ro" / "d", t.ruta() / "ro")));
    // Reached even if the expectation above fails, since it does not end the test, so the folder
    // is not left read-only.
    fs::permissions(t.ruta() / "ro", fs::perms::owner_all);
}

class RutasDeProceso : public prueba::ConDatos {};

TEST_F(RutasDeProceso, DeDatosNombraDentroDeDatos) {
    EXPECT_EQ(rutas::de_datos("paises.json"), datos() / "paises.json");
    // The test never calls asegurar itself, so this folder must already exist once the fixture is
    // set up.
    EXPECT_TRUE(fs::is_directory(rutas::AHORA()));
}

}  // namespace
