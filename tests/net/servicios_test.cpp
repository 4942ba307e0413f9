// Service base addresses: defaults, overrides from servicios.json, malformed files.
#include "net/servicios.hpp"

#include <gtest/gtest.h>

#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

class Servicios : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        // Runs after the base fixture's SetUp, so each test starts from a fresh load and not from
        // addresses read in an earlier test.
        servicios::recargar();
    }
    // Writes the text as servicios.json and reloads at once, which lets one test rewrite the same
    // path several times and have the next base() call answer from the latest contents.
    void escribir(const std::string& texto) {
        prueba::escribir(rutas::de_datos("servicios.json"), texto);
        servicios::recargar();
    }
};

TEST_F(Servicios, DefaultsWithoutFile) {
    const std::pair<const char*, const char*> casos[] = {
        {"lastfm", "https://ws.audioscrobbler.com"},
        {"deezer", "https://api.deezer.com"},
        {"itunes", "https://itunes.apple.com"},
        {"musicbrainz", "https://musicbrainz.org"},
        {"coverartarchive", "https://coverartarchive.org"},
        {"wikidata", "https://query.wikidata.org"},
        {"spotify_cuentas", "https://accounts.spotify.com"},
        {"spotify_api", "https://api.spotify.com"},
    };
    for (const auto& [clave, direccion] : casos) EXPECT_EQ(servicios::base(clave), direccion);
    // A key outside the table throws; it does not yield an empty address.
    EXPECT_THROW(servicios::base("napster"), std::invalid_argument);
}

TEST_F(Servicios, FileOverridesListedKeysOnlyAndLosesTrailingSlash) {
    // The number under the unknown key "otra" does not spoil the file: the lastfm override beside
    // it still applies.
    escribir(R"({"lastfm": "http://127.0.0.1:8123/", "otra": 5})");
    EXPECT_EQ(servicios::base("lastfm"), "http://127.0.0.1:8123");
    EXPECT_EQ(servicios::base("deezer"), "https://api.deezer.com");
}

TEST_F(Servicios, MalformedFileFallsBackToDefaultsAndLogsOnce) {
    // In order: broken JSON, an array where an object is expected, a number as an address, an
    // empty address and an empty file.
    for (const char* texto : {"{not json", "[1,2]", R"({"lastfm": 42})", R"({"deezer": ""})", ""}) {
        escribir(texto);
        EXPECT_EQ(servicios::base("lastfm"), "https://ws.audioscrobbler.com") << texto;
        EXPECT_EQ(servicios::base("deezer"), "https://api.deezer.com") << texto;
    }
    std::string log = prueba::leer(rutas::LOG());
    size_t lineas = 0;
    for (size_t i = log.find("servicios.json"); i != std::string::npos;
         i = log.find("servicios.json", i + 1))
        ++lineas;
    // Five texts, one mention each. Two base() calls follow every write, so logging per call would
    // give 10.
    EXPECT_EQ(lineas, 5u) << log;
}

TEST_F(Servicios, ChangeOfDataFolderIsNoticedWithoutReload) {
    escribir(R"({"lastfm": "http://127.0.0.1:1"})");
    EXPECT_EQ(servicios::base("lastfm"), "http://127.0.0.1:1");
    prueba::CarpetaTemporal otra;
    // Nothing writes a servicios.json in the new folder, so the default address returns only if
    // the override read from the old folder is dropped.
    rutas::fijar(rutas::en_carpeta(otra.ruta() / "datos", otra.ruta() / "fotos"));
    EXPECT_EQ(servicios::base("lastfm"), "https://ws.audioscrobbler.com");
}
