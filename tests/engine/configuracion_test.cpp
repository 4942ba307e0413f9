// config.json: what the loader completes, and what the writer puts on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/configuracion.hpp"
#include "foundation/claves.hpp"
#include "foundation/rutas.hpp"
#include "listening/periodos.hpp"
#include "support/coma_decimal.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using now_playing::cargar_config;
using now_playing::guardar_config;

using Configuracion = prueba::ConDatos;

// Drives the settings loader and writer through real files at rutas::CONFIG(), with rutas::LOG()
// showing what the loader complained about. Loader tests plant a text, call cargar_config and
// compare the record in memory, and several then read the file again to see that its text did not
// change. Writer tests go the other way: they build a record, call guardar_config and inspect what
// is on disk. The factory item list from predeterminados() serves as an expected value in the
// loader tests, so a separate test without files pins its contents.
TEST_F(Configuracion, WithoutAFileEveryDefaultIsThere) {
    const Config cfg = cargar_config();

    const Config esperado = {
        {"api_key", claves::LASTFM},
        {"usuario", ""},
        {"minutos_rotacion", 10},
        {"modo", "rotacion_interrumpida"},
        {"mostrar_titulo", true},
        {"idioma", "es"},
        {"color", "violeta"},
        {"servicio", "lastfm"},
        {"por_monitor", false},
        {"interrumpir_en", "todos"},
        {"area", {0.214, 0.075, 0.977, 0.838}},
        {"fuentes", "segoe"},
        {"incluidos", lastfm_datos::predeterminados()},
    };
    EXPECT_EQ(cfg, esperado);
    // The comparison above takes the list from the same function on both sides, so only this
    // number notices an item added or lost.
    EXPECT_EQ(cfg["incluidos"].size(), 57u);
    EXPECT_FALSE(fs::exists(rutas::CONFIG()));  // loading never writes
}

// A file that does not parse gives the defaults and says so in one log line; the file stays as
// it is. A good or missing file says nothing.
TEST_F(Configuracion, AnUnreadableFileIsLoggedOnceAndLeftAlone) {
    // Three different failures: an object cut off before its brace, valid JSON that is not an
    // object, and an empty file.
    for (const char* archivo : {"{\"usuario\": \"ana\"", "[1, 2]", ""}) {
        SCOPED_TRACE(archivo);
        // Starts each round without a log, so the line count below belongs to this load alone.
        fs::remove(rutas::LOG());
        prueba::escribir(rutas::CONFIG(), archivo);
        EXPECT_EQ(cargar_config()["usuario"], "");
        EXPECT_EQ(prueba::leer(rutas::CONFIG()), archivo);
        ASSERT_TRUE(fs::exists(rutas::LOG()));
        const std::string log = prueba::leer(rutas::LOG());
        // The reason inside the parentheses differs with the input, so the line is matched in two
        // pieces around it.
        EXPECT_THAT(log, ::testing::HasSubstr("  config.json no se pudo leer ("));
        EXPECT_THAT(log, ::testing::HasSubstr("); uso los valores por defecto (el archivo queda "
                                              "como esta)\n"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    }
    // One check at the end covers two loads, a good file and a missing one: either of them logging
    // would create the file again.
    fs::remove(rutas::LOG());
    prueba::escribir(rutas::CONFIG(), R"({"usuario": "ana"})");
    EXPECT_EQ(cargar_config()["usuario"], "ana");
    fs::remove(rutas::CONFIG());
    cargar_config();
    EXPECT_FALSE(fs::exists(rutas::LOG()));
}

TEST_F(Configuracion, LoaderEdgeCases) {
    const std::string clave = claves::LASTFM;
    const Config fabrica = lastfm_datos::predeterminados();
    struct Caso {
        const char* archivo;
        const char* clave;
        Config esperado;
    };
    // A mode that is present but not understood ("reloj", 3) becomes "rotacion", while a record
    // built from defaults has "rotacion_interrumpida"; "ahora" is migrated to the latter. Empty
    // values are not treated alike: incluidos, fuentes and api_key fall back to their defaults,
    // but an empty idioma stays empty. The last row shows that a UTF-8 byte order mark does not
    // make the file unreadable.
    const Caso casos[] = {
        {R"({"modo": "ahora"})", "modo", "rotacion_interrumpida"},
        {R"({"modo": "reloj"})", "modo", "rotacion"},
        {R"({"modo": 3})", "modo", "rotacion"},
        {R"({"modo": "rotacion"})", "modo", "rotacion"},
        {R"({"incluidos": []})", "incluidos", fabrica},
        {R"({"incluidos": ["curados"]})", "incluidos", {"curados"}},
        {R"({"fuentes": ""})", "fuentes", "segoe"},
        {R"({"fuentes": "editorial"})", "fuentes", "editorial"},
        {R"({"api_key": ""})", "api_key", clave},
        {R"({"api_key": "ffffffffffffffffffffffffffffffff"})", "api_key",
         "ffffffffffffffffffffffffffffffff"},
        // present keys keep their value, whatever it is
        {R"({"minutos_rotacion": "cinco"})", "minutos_rotacion", "cinco"},
        {R"({"por_monitor": null})", "por_monitor", nullptr},
        {R"({"idioma": ""})", "idioma", ""},
        // not an object, not JSON, not UTF-8: defaults
        {"[1, 2, 3]", "modo", "rotacion_interrumpida"},
        {"{\"modo\": \"rotacion\"", "modo", "rotacion_interrumpida"},
        {"", "usuario", ""},
        {"{\"usuario\": \"\xff\xfe\"}", "usuario", ""},
        {"\xef\xbb\xbf{\"usuario\": \"ana\"}", "usuario", "ana"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.archivo);
        prueba::escribir(rutas::CONFIG(), c.archivo);
        const Config cfg = cargar_config();
        EXPECT_EQ(cfg[c.clave], c.esperado);
        // Checked on every row, whichever key it is about: fuentes must have been filled in even
        // when the file lacks it.
        EXPECT_EQ(cfg["fuentes"].is_null(), false);
        EXPECT_EQ(prueba::leer(rutas::CONFIG()), c.archivo);  // the migration is not written back
    }
}

TEST_F(Configuracion, UnknownKeysSurviveLoadingInTheirPlace) {
    prueba::escribir(rutas::CONFIG(), R"({"zeta": 1, "usuario": "ana", "alfa": {"b": 2}})");
    const Config cfg = cargar_config();
    // Iteration follows the order of the file. A container sorted by key would give alfa first,
    // and defaults placed ahead of the user's keys would also fail here.
    auto it = cfg.begin();
    EXPECT_EQ(it.key(), "zeta");
    EXPECT_EQ((++it).key(), "usuario");
    EXPECT_EQ((++it).key(), "alfa");
    EXPECT_EQ(cfg["alfa"]["b"], 2);
}

TEST_F(Configuracion, TheWriterDropsObsoleteKeysKeepsOthersRoundsTheAreaAndSortsTheItems) {
    // Three keys must vanish: periodo, cantidad and horas_actualizacion. The area goes to four
    // decimals, so 0.21449999 becomes 0.2145 and 0.97766 becomes 0.9777. Items sort as text, not
    // by number, which puts "bandas|12month|16" before "bandas|12month|4" because '1' precedes
    // '4'.
    Config cfg = {
        {"zeta", "se queda"},
        {"periodo", "7day"},
        {"usuario", "Ñandú"},
        {"cantidad", 8},
        {"area", {0.21449999, 0.075, 0.97766, 1.0 / 3.0}},
        {"horas_actualizacion", 6},
        {"incluidos", {"tema|7day|1", "bandas|12month|4", "bandas|12month|16", "curados"}},
        {"minutos_rotacion", 15},
    };

    guardar_config(cfg);

    const std::string texto = prueba::leer(rutas::CONFIG());
    // The += joins text without a separator, so this looks for a sibling named after the config
    // file plus ".tmp", not for something inside it.
    EXPECT_FALSE(fs::exists(fs::path(rutas::CONFIG()) += ".tmp"));
    EXPECT_NE(texto.find("\"usuario\": \"Ñandú\""), std::string::npos);  // not \u-escaped
    EXPECT_NE(texto.find("\n  \"zeta\""), std::string::npos);            // indented by 2
    const Config leido = Config::parse(texto);
    const Config esperado = {
        {"zeta", "se queda"},
        {"usuario", "Ñandú"},
        {"area", {0.2145, 0.075, 0.9777, 0.3333}},
        {"incluidos", {"bandas|12month|16", "bandas|12month|4", "curados", "tema|7day|1"}},
        {"minutos_rotacion", 15},
    };
    EXPECT_EQ(leido, esperado);
    EXPECT_EQ(leido.dump(), esperado.dump());  // same key order
    EXPECT_EQ(texto.find("0.33333"), std::string::npos);
}

// With a decimal-comma locale the content area is still rounded, not read back as 0.
TEST_F(Configuracion, TheAreaIsRoundedWhateverTheLocale) {
    prueba::ComaDecimal coma;
    if (!coma.activa()) GTEST_SKIP() << "no decimal-comma locale could be made";
    // The same four numbers as in the writer test above, so a different result can only come from
    // the locale.
    guardar_config({{"area", {0.21449999, 0.075, 0.97766, 1.0 / 3.0}}});
    EXPECT_EQ(Config::parse(prueba::leer(rutas::CONFIG()))["area"],
              Config({0.2145, 0.075, 0.9777, 0.3333}));
}

TEST_F(Configuracion, TheWriterReplacesTheFileInsteadOfRewritingIt) {
    guardar_config({{"usuario", "a"}});
    struct stat antes {};
    ASSERT_EQ(stat(rutas::CONFIG().string().c_str(), &antes), 0);

    guardar_config({{"usuario", "b"}});

    struct stat despues {};
    ASSERT_EQ(stat(rutas::CONFIG().string().c_str(), &despues), 0);
    // Rewriting in place would keep the inode number. A replacement prepared while the old file
    // still exists cannot share it, so the two numbers must differ.
    EXPECT_NE(antes.st_ino,
              despues.st_ino);  // a new file took its place: readers see one or the other
    EXPECT_EQ(cargar_config()["usuario"], "b");
}

// What stands at the file's place (here a folder that a rename cannot replace) is left as it was,
// and so is the folder: no temporary stays behind.
TEST_F(Configuracion, AFailedWriteLeavesWhatWasThereIntact) {
    // Turns the config path itself into a folder; "dentro" inside it shows afterwards that the
    // contents survived.
    fs::create_directories(fs::path(rutas::CONFIG()) / "dentro");

    // The filesystem library's own exception derives from std::runtime_error, so that type would
    // satisfy this too.
    EXPECT_THROW(guardar_config({{"usuario", "despues"}}), std::runtime_error);

    EXPECT_TRUE(fs::is_directory(fs::path(rutas::CONFIG()) / "dentro"));
    for (const auto& e : fs::directory_iterator(rutas::DATOS()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(Configuracion, ALoadedRecordSavedAndLoadedAgainIsTheSame) {
    prueba::escribir(rutas::CONFIG(), R"({"modo": "ahora", "periodo": "7day", "extra": [1]})");
    const Config cargado = cargar_config();

    guardar_config(cargado);

    // The expectation starts from the loaded record, where "ahora" is already migrated, so the
    // second load must leave the migrated mode alone. Only periodo is taken out, because the
    // writer drops it; the unknown "extra" has to survive.
    Config esperado = cargado;
    esperado.erase("periodo");
    EXPECT_EQ(cargar_config(), esperado);
}

TEST(Predeterminados, FiftySevenKeysInCharacterCodeOrder) {
    const auto lista = lastfm_datos::predeterminados();
    ASSERT_EQ(lista.size(), 57u);
    // The writer sorts the items it saves, so a factory list already in order comes back unchanged
    // from a save and a load.
    EXPECT_TRUE(std::is_sorted(lista.begin(), lista.end()));
    EXPECT_EQ(lista.front(), "artista_nuevo|overall|1");
    EXPECT_EQ(lista[1], "bandas|12month|1");
    // Text order again: sizes 1 and 16 come before 8, which is only at index 5.
    EXPECT_EQ(lista[2], "bandas|12month|16");
    EXPECT_EQ(lista[5], "bandas|12month|8");
    EXPECT_EQ(lista[21], "disco_nuevo|overall|1");
    EXPECT_EQ(lista[42], "horarios|overall|1");
    EXPECT_EQ(lista[43], "sopa_bandas|12month|150");
    EXPECT_EQ(lista.back(), "tema|overall|1");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(std::count_if(lista.begin(), lista.end(),
                            [](const std::string& s) { return s.rfind("sopa_generos|", 0) == 0; }),
              6);
    EXPECT_EQ(std::count(lista.begin(), lista.end(), "discos|3month|1"), 0);
}

// A config.json written by hand, readable by others: a pass restricts one that holds a key or a
// token to its owner, and leaves one without secrets as the user made it.
TEST_F(Configuracion, AFileWithAKeyOrATokenIsMadeTheOwnersAlone) {
    // What counts is the text in the file, not the completed record: an empty api_key leaves the
    // mode at 0644 even though the loader fills in the default key in memory. A key with a leading
    // space still counts as a secret.
    const std::pair<const char*, mode_t> casos[] = {
        {R"({"usuario": "ana", "api_key": " 0123-mi-clave"})", 0600},
        {R"({"servicio": "spotify", "spotify_refresh": "AQx"})", 0600},
        {R"({"usuario": "ana"})", 0644},
        {R"({"usuario": "ana", "api_key": ""})", 0644},
    };
    for (const auto& [texto, modo] : casos) {
        // The mode is set again after each write, because the umask or the 0600 left by an earlier
        // round could otherwise decide the starting point.
        prueba::escribir(rutas::CONFIG(), texto);
        ::chmod(rutas::CONFIG().string().c_str(), 0644);
        // The result is ignored: the change of permissions is a side effect of loading.
        cargar_config();
        struct stat st {};
        ASSERT_EQ(::stat(rutas::CONFIG().string().c_str(), &st), 0);
        // The mask removes the file type bits, leaving only the permissions to compare.
        EXPECT_EQ(st.st_mode & 0777, modo) << texto;
    }
}

}  // namespace
