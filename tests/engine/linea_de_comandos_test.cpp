// The engine's command line, in-process and as the real executable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "engine/now_playing.hpp"
#include "foundation/claves.hpp"
#include "foundation/rutas.hpp"
#include "motor_prueba.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives each in-process test a configuration with one marked item and a wallpaper ready for it, so
// a pass succeeds unless the test changes something.
class LineaDeComandos : public prueba::ConMotor {
  protected:
    void SetUp() override {
        ConMotor::SetUp();
        prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion", "incluidos": ["tema|7day|1"]})");
        // This key must match the marked item in the configuration: the fake renderer looks it up
        // as type|period|count and gives no data for an unknown one.
        respuestas["tema|7day|1"].ruta = fondo("tema.jpg");
    }
    // Runs the command line; returns the exit status and keeps what went to standard error.
    int correr(const std::vector<std::string>& argumentos) {
        // The capture covers this one call, and `error` is overwritten each time, so it holds the
        // output of the last run only.
        testing::internal::CaptureStderr();
        const int estado = now_playing::main(argumentos);
        error = testing::internal::GetCapturedStderr();
        return estado;
    }
    std::string error;
};

TEST_F(LineaDeComandos, UsageErrorsExitWithTwoAndRunNoPass) {
    // Two different switches, the same one twice, a stray word, an unknown switch alone and an
    // unknown one after a known one: a valid first argument does not excuse the rest.
    const std::vector<std::vector<std::string>> casos = {
        {"--una-vez", "--probar"}, {"--una-vez", "--una-vez"}, {"--instalar", "--servicio"},
        {"--una-vez", "otra"},     {"--desconocido"},          {"--probar", "-x"},
    };
    for (const auto& argumentos : casos) {
        SCOPED_TRACE(testing::PrintToString(argumentos));
        EXPECT_EQ(correr(argumentos), 2);
        EXPECT_THAT(error, HasSubstr("uso: fondalia"));
        // `generados` is not cleared between cases, so a pass run by one case also fails those
        // after it.
        EXPECT_THAT(generados, IsEmpty());
        EXPECT_FALSE(fs::exists(rutas::LOG()));
    }
}

TEST_F(LineaDeComandos, OnePassSetsTheWallpaperAndExitsWithZero) {
    EXPECT_EQ(correr({"--una-vez"}), 0);
    EXPECT_EQ(escritorio.fondo_entero, *respuestas["tema|7day|1"].ruta);
    EXPECT_EQ(now_playing::leer_estado()["ultima_clave"], "tema|7day|1");
}

TEST_F(LineaDeComandos, TheDryRunChangesNothing) {
    // The key ends in "e" where the example key ends in "f", so it draws no warning and the log
    // holds exactly one message.
    prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion", "incluidos": ["tema|7day|1"],
                                          "api_key": "0123456789ABCDEF0123456789abcdee"})");
    EXPECT_EQ(correr({"--probar"}), 0);
    EXPECT_THAT(log(), testing::ElementsAre("rotacion: tocaria cambiar (1 fondos marcados)"));
    EXPECT_THAT(escritorio.llamadas, IsEmpty());
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

// A key Last.fm will refuse is the first thing a dry run says, with where to get one; a Spotify
// user needs none, and a one-off pass does not lecture.
TEST_F(LineaDeComandos, TheDryRunSaysFirstWhenTheLastfmKeyCannotWork) {
    // The expected warning depends on the key built into the program: when that one is usable, the
    // cases that fall back on it expect silence.
    const std::string sin_clave =
        claves::lastfm_usable(claves::LASTFM) ? "" : "la clave de API de Last.fm es la de ejemplo";
    // `extra` is JSON spliced in before the closing brace, so it starts with a comma or is empty;
    // an empty `aviso` means no warning is expected.
    struct Caso {
        const char* extra;
        std::string aviso;
    };
    const Caso casos[] = {
        {"", sin_clave},
        {R"(, "api_key": "")", sin_clave},  // an empty key is completed with the built-in one
        {R"(, "api_key": "0123456789abcdef0123456789abcdef")",
         "la clave de API de Last.fm es la de ejemplo"},
        {R"(, "api_key": "TU_CLAVE_DE_API")", "la clave de API de Last.fm no tiene forma de clave"},
        {R"(, "api_key": "TU_CLAVE_DE_API", "servicio": "spotify")", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.extra);
        // Without this, log() would also return the messages of the earlier cases and the counts
        // below would be wrong.
        fs::remove(rutas::LOG());
        prueba::escribir(
            rutas::CONFIG(),
            std::string(R"({"modo": "rotacion", "incluidos": ["tema|7day|1"])") + caso.extra + "}");
        EXPECT_EQ(correr({"--probar"}), 0);
        const auto mensajes = log();
        ASSERT_FALSE(mensajes.empty());
        EXPECT_EQ(mensajes.back(), "rotacion: tocaria cambiar (1 fondos marcados)");
        if (caso.aviso.empty()) {
            EXPECT_EQ(mensajes.size(), 1u);
        } else {
            // Stops the test here if the warning is missing, because `mensajes[0]` would then be
            // the rotation message.
            ASSERT_EQ(mensajes.size(), 2u);
            EXPECT_THAT(mensajes[0], HasSubstr(caso.aviso));
            EXPECT_THAT(mensajes[0], HasSubstr("https://www.last.fm/api/account/create"));
            EXPECT_THAT(mensajes[0], HasSubstr("\"api_key\" en config.json"));
        }
    }
    fs::remove(rutas::LOG());
    EXPECT_EQ(correr({"--una-vez"}), 0);
    for (const auto& m : log()) EXPECT_THAT(m, testing::Not(HasSubstr("clave de API")));
}

// --instalar, --desinstalar and --servicio touch the user's scheduler, autostart folder and
// processes: they run as the real executable in a private home (instalacion_test.cpp).

TEST_F(LineaDeComandos, AnUnexpectedErrorIsLoggedWithItsTraceAndExitsWithOne) {
    // Rendering still works and only setting the wallpaper fails, so the error surfaces late in
    // the pass.
    escritorio.falla_fondo = true;

    EXPECT_EQ(correr({"--una-vez"}), 1);

    EXPECT_THAT(error, HasSubstr("no pude poner el fondo"));
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '\n') << "the trace on standard error ends its line";
    const auto mensajes = log();
    // log() returns one element per line, so the heading and the trace line below it count as two.
    ASSERT_EQ(mensajes.size(), 2u);
    EXPECT_EQ(mensajes[0], "error inesperado:");
    EXPECT_THAT(mensajes[1], HasSubstr("std::runtime_error: no pude poner el fondo"));
    // The state is written only after the wallpaper is set, so a failed item is not recorded as
    // shown.
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

// One engine switch among the arguments is enough, but it has to match whole: "--una-vez=1" does
// not count.
TEST(Entrada, OnlyEngineSwitchesGoToTheEngine) {
    EXPECT_TRUE(now_playing::es_del_motor({"--una-vez"}));
    EXPECT_TRUE(now_playing::es_del_motor({"--bandeja", "--servicio"}));
    EXPECT_FALSE(now_playing::es_del_motor({}));
    EXPECT_FALSE(now_playing::es_del_motor({"--bandeja"}));
    EXPECT_FALSE(now_playing::es_del_motor({"--una-vez=1"}));
}

// The real executable, with its data folder in a temporary APPDATA and its home in a temporary
// folder, so that nothing of the machine's user is touched.
struct Proceso {
    // The exit code, or -1 when the pipe could not be opened or the shell did not exit normally.
    int estado;
    std::string salida;
};

// Goes through a shell: `argumentos` is left unquoted so that it splits into several switches,
// while `raiz` sits in single quotes and must not contain one. XDG_DATA_HOME is unset so that the
// caller's value does not reach the program.
Proceso fondalia(const fs::path& raiz, const std::string& argumentos) {
    const std::string orden = "env -u XDG_DATA_HOME APPDATA='" + (raiz / "appdata").string() +
                              "' HOME='" + (raiz / "home").string() +
                              "' '" FONDALIA_BIN "/fondalia' " + argumentos + " 2>&1";
    Proceso p{-1, ""};
    FILE* tubo = popen(orden.c_str(), "r");
    if (!tubo) return p;
    char bloque[4096];
    // Reads to the end before pclose, so the child cannot block on a full pipe; `n` bytes are
    // appended because the block has no terminator.
    for (size_t n; (n = fread(bloque, 1, sizeof bloque, tubo)) > 0;) p.salida.append(bloque, n);
    const int crudo = pclose(tubo);
    // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
    p.estado = WIFEXITED(crudo) ? WEXITSTATUS(crudo) : -1;
    return p;
}

TEST(Ejecutable, ProbarRunsADryPassOnTheUsersDataFolder) {
    prueba::CarpetaTemporal raiz;
    const fs::path datos = raiz.ruta() / "appdata" / "Fondalia";
    // No items are marked here, so the 57 expected below comes from the engine's defaults and
    // changes with them.
    prueba::escribir(datos / "config.json", R"({"modo": "rotacion"})");

    const Proceso p = fondalia(raiz.ruta(), "--probar");

    EXPECT_EQ(p.estado, 0) << p.salida;
    EXPECT_THAT(p.salida, HasSubstr("  rotacion: tocaria cambiar (57 fondos marcados)\n"));
    EXPECT_THAT(prueba::leer(datos / "now_playing.log"),
                HasSubstr("  rotacion: tocaria cambiar (57 fondos marcados)\n"));
    EXPECT_FALSE(fs::exists(datos / "estado_now_playing.json"));
    // The defaults are not written back: the file keeps its exact text.
    EXPECT_EQ(prueba::leer(datos / "config.json"), R"({"modo": "rotacion"})");
}

TEST(Ejecutable, TwoSwitchesAreAUsageError) {
    prueba::CarpetaTemporal raiz;
    const Proceso p = fondalia(raiz.ruta(), "--una-vez --probar");
    EXPECT_EQ(p.estado, 2);
    EXPECT_THAT(p.salida, HasSubstr("uso: fondalia"));
    EXPECT_FALSE(fs::exists(raiz.ruta() / "appdata" / "Fondalia" / "now_playing.log"));
}

}  // namespace
