/*
 * Checks the lookup of texts by language with English as the fallback, the filling of %s and %d
 * markers, and the review that compares each catalogue with the English one. The tests reach
 * either small made files or the real catalogues through usar_carpeta, which sets one folder for
 * the whole process. Catalogues are read on first use and then kept, so a test that counts the
 * loaded ones calls usar_carpeta first to start from none. The last tests run the command-line
 * program and check its exit status and its output.
 */
#include "foundation/idiomas.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temporal.hpp"

namespace fs = std::filesystem;
using idiomas::Valor;

namespace {

const fs::path REALES = fs::path(FONDALIA_RESOURCES) / "idiomas";

// Small made catalogues in a temporary folder, installed as the catalogue folder.
class CatalogoHecho : public ::testing::Test {
  protected:
    // tmp is a member, so it is built before SetUp and destroyed after TearDown: the folder exists
    // for as long as it is installed.
    void SetUp() override { idiomas::usar_carpeta(tmp.ruta()); }
    // The folder outlives the test as process-wide state; without this, later tests would look for
    // catalogues in a deleted folder.
    void TearDown() override { idiomas::usar_carpeta(REALES); }
    // Writing a file does not reload it. A language that was already looked up keeps its first
    // reading, so files have to be in place before the first lookup.
    void poner(const std::string& codigo, const std::string& json) {
        prueba::escribir(tmp.ruta() / (codigo + ".json"), json);
    }
    prueba::CarpetaTemporal tmp;
};

// que only labels the case in a failure's trace. With valores empty the text comes back untouched,
// its markers and %% included.
struct Consulta {
    const char* que;
    const char* idioma;
    const char* clave;
    std::vector<Valor> valores;
    const char* esperado;
};

TEST_F(CatalogoHecho, BuscaConRespaldoEnIngles) {
    poner("en", R"({"hola": "Hello", "solo_en": "Only English", "nulo": "Null", "numero": "Number",
        "vacio": "Empty", "un_monitor": "Monitor %d", "par": "%s and %d", "uno": "One %d",
        "literal": "50% off", "porcentaje": "100%% done %s", "cuantos": "%d selected"})");
    poner("es", R"({"hola": "Hola", "nulo": null, "numero": 7, "vacio": "",
        "un_monitor": "Pantalla", "par": "%s y %d", "uno": "Uno %d %d", "literal": "50% menos"})");

    // A text is used only if the values fit its markers. For par with two texts, "b" cannot fill
    // %d in Spanish or in English, so the English template is returned unfilled. For uno with one
    // value, Spanish asks for two and English for one, which gives "One 1". An empty text counts
    // as a translation, while null or a number counts as absent.
    const Consulta casos[] = {
        {"propio", "es", "hola", {}, "Hola"},
        {"clave ausente: ingles", "es", "solo_en", {}, "Only English"},
        {"valor nulo: ingles", "es", "nulo", {}, "Null"},
        {"valor que no es texto: ingles", "es", "numero", {}, "Number"},
        {"texto vacio se muestra vacio", "es", "vacio", {}, ""},
        {"idioma desconocido: ingles", "xx", "hola", {}, "Hello"},
        {"clave que nadie tiene: la clave", "es", "no_existe", {}, "no_existe"},
        {"clave que nadie tiene, con valores", "es", "no_existe", {5}, "no_existe"},
        {"sin marcador: ingles relleno", "es", "un_monitor", {2}, "Monitor 2"},
        {"relleno propio", "es", "par", {"a", 3}, "a y 3"},
        {"%d con texto: ingles sin rellenar", "es", "par", {"a", "b"}, "%s and %d"},
        {"faltan valores: ingles sin rellenar", "es", "par", {"a"}, "%s and %d"},
        {"marcador de mas: ingles relleno", "es", "uno", {1}, "One 1"},
        {"sin valores, % literal intacto", "es", "literal", {}, "50% menos"},
        {"sin valores, %% intacto", "en", "porcentaje", {}, "100%% done %s"},
        {"%% con valores es un %", "en", "porcentaje", {"now"}, "100% done now"},
        {"real en %d se trunca", "en", "cuantos", {3.7}, "3 selected"},
        {"real negativo en %d", "en", "cuantos", {-0.5}, "0 selected"},
    };
    for (const Consulta& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(idiomas::t_con(c.idioma, c.clave, c.valores), c.esperado);
    }
    // The variadic form converts its arguments the same way.
    EXPECT_EQ(idiomas::t("es", "par", std::string("x"), 7u), "x y 7");
    EXPECT_EQ(idiomas::t("es", "un_monitor", 3), "Monitor 3");
}

TEST(Rellenar, MarcadoresYValores) {
    struct Caso {
        const char* plantilla;
        std::vector<Valor> valores;
        std::optional<std::string> esperado;
    };
    // The values must match the markers in number, and %d refuses text even when it reads as a
    // number. %% gives one % and uses up no value, so "%d%%" with 40 is "40%". With %s a real
    // keeps its decimal part, so 3.0 stays "3.0" while the integer 12 is "12".
    const Caso casos[] = {
        {"%s/%d", {"a", 4}, "a/4"},
        {"%s", {2.5}, "2.5"},
        {"%s", {3.0}, "3.0"},
        {"%s", {12}, "12"},
        {"%d%%", {40}, "40%"},
        {"%d", {1e300 * 10}, std::nullopt},  // infinity is no whole number
        {"%d", {"7"}, std::nullopt},
        {"%s %s", {"a"}, std::nullopt},
        {"%s", {"a", "b"}, std::nullopt},
        {"50% %s", {"x"}, std::nullopt},  // a stray % starts no marker
        {"%s %", {"x"}, std::nullopt},
        {"%x", {1}, std::nullopt},
        {"", {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.plantilla);
        EXPECT_EQ(idiomas::rellenar(c.plantilla, c.valores), c.esperado);
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(idiomas::marcadores("%s y %d, %s"), (V{"%s", "%d", "%s"}));
    // %% is consumed as a pair, so the letter after it starts no marker.
    EXPECT_EQ(idiomas::marcadores("100%%d y %%s"), V{});
    EXPECT_EQ(idiomas::marcadores("%d%%"), V{"%d"});
    EXPECT_EQ(idiomas::marcadores("50% x %"), V{});
}

TEST(Idiomas, EscrituraYNombreDeCadaCodigo) {
    // Latin is the answer for any code without a script of its own, the unknown and the empty one
    // included.
    const std::pair<const char*, const char*> escrituras[] = {
        {"ja", "japones"},  {"zh", "chino"},  {"ko", "coreano"}, {"ru", "cirilico"},
        {"uk", "cirilico"}, {"el", "griego"}, {"en", "latino"},  {"es", "latino"},
        {"tr", "latino"},   {"id", "latino"}, {"xx", "latino"},  {"", "latino"},
    };
    for (const auto& [codigo, escritura] : escrituras) {
        EXPECT_EQ(idiomas::escritura_de(codigo), escritura) << codigo;
    }
    EXPECT_EQ(idiomas::nombre_de("es"), "Español");
    EXPECT_EQ(idiomas::nombre_de("ja"), "日本語");
    EXPECT_EQ(idiomas::nombre_de("id"), "Bahasa Indonesia");
    EXPECT_EQ(idiomas::nombre_de("xx"), "xx");

    std::set<std::string_view> codigos;
    // The set drops repeats, so a code listed twice in place of another would bring the count
    // below 21.
    for (const auto& i : idiomas::IDIOMAS) codigos.insert(i.codigo);
    EXPECT_EQ(codigos.size(), 21u);
    EXPECT_EQ(idiomas::IDIOMAS.front().codigo, idiomas::RESPALDO);
}

TEST_F(CatalogoHecho, ArchivoRotoQuedaVacioAunqueSeArregle) {
    poner("en", R"({"hola": "Hello"})");
    poner("de", R"({"hola": "Hallo",)");
    EXPECT_EQ(idiomas::t("de", "hola"), "Hello");
    EXPECT_TRUE(idiomas::textos("de").empty());
    // The failed read was kept as an empty catalogue, so the mended file goes unseen and German
    // still answers in English.
    poner("de", R"({"hola": "Hallo"})");
    EXPECT_EQ(idiomas::t("de", "hola"), "Hello");
    poner("fr", R"(["no es un objeto"])");
    EXPECT_TRUE(idiomas::textos("fr").empty());
}

TEST(Idiomas, SoloSeLeenLosIdiomasPedidos) {
    idiomas::usar_carpeta(REALES);
    EXPECT_TRUE(idiomas::cargados().empty());
    EXPECT_EQ(idiomas::t("es", "aplicar"), "Aplicar");
    EXPECT_EQ(idiomas::cargados(), std::vector<std::string>{"es"});
    // A key found in Spanish never touches the English file; this missing one does. The list then
    // shows es before en, the order in which they were read.
    idiomas::t("es", "clave_que_no_existe");
    EXPECT_EQ(idiomas::cargados(), (std::vector<std::string>{"es", "en"}));
}

TEST(Idiomas, PrimerUsoConcurrenteDaUnSoloCatalogo) {
    constexpr int HILOS = 8;
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        // Forgets the catalogues of the previous round, so every round is a first use again. No
        // worker is running here, and the pointers taken earlier are no longer used.
        idiomas::usar_carpeta(REALES);
        std::latch salida(HILOS);
        std::array<const idiomas::Catalogo*, HILOS> vistos{};
        std::array<std::string, HILOS> textos;
        std::vector<std::thread> hilos;
        for (int i = 0; i < HILOS; ++i) {
            hilos.emplace_back([&, i] {
                // The latch holds all eight threads until the last arrives, so that their first
                // lookups overlap. Each thread writes only its own slot of the arrays, which
                // therefore need no lock.
                salida.arrive_and_wait();
                vistos[i] = &idiomas::textos(i % 2 ? "ja" : "ko");
                textos[i] = idiomas::t(i % 2 ? "ja" : "ko", "un_monitor", i);
            });
        }
        for (auto& h : hilos) h.join();
        for (int i = 0; i < HILOS; ++i) {
            // Even threads asked for ko and odd ones for ja, so slots 0 and 1 stand for the two
            // languages. Equal addresses mean that one catalogue was built and shared.
            EXPECT_EQ(vistos[i], vistos[i % 2]);
            EXPECT_FALSE(vistos[i]->empty());
            EXPECT_EQ(textos[i], idiomas::t(i % 2 ? "ja" : "ko", "un_monitor", i));
        }
        auto cargados = idiomas::cargados();
        EXPECT_EQ(std::set<std::string>(cargados.begin(), cargados.end()).size(), cargados.size());
        // Just ja and ko: both have un_monitor with a fitting marker, so English is never read.
        EXPECT_EQ(cargados.size(), 2u);
    }
}

// Every kind of fault, each in one language; the languages not named are clean copies.
TEST_F(CatalogoHecho, RevisarEncuentraCadaFalla) {
    const std::string referencia =
        R"({"a": "A %s", "b": "B %d", "c": "C", "d": "D", "e": "E", "f": "F"})";
    for (const auto& i : idiomas::IDIOMAS) poner(std::string(i.codigo), referencia);
    // Five keys are missing and five are extra, but each message names only the first four. The
    // extras are named in file order, x to w, and v is the one left out.
    poner("es", R"({"a": "A %s", "x": "1", "y": "2", "z": "3", "w": "4", "v": "5"})");
    // Blank texts count as empty, and so does the null in f: the count is 4 while only c, d and e
    // are named.
    poner("pt", R"({"a": "A %d", "b": "B", "c": "", "d": "  \n", "e": "　", "f": null})");
    // A missing file, broken JSON and a list instead of an object all end in the same message.
    fs::remove(tmp.ruta() / "fr.json");
    poner("de", "{ roto");
    poner("it", "[1, 2]");
    // Markers are compared with their repeats, so two %s against one is a fault. The other texts
    // match the reference and give no line.
    poner("ja", R"({"a": "%s %s", "b": "%d", "c": "C", "d": "D", "e": "E", "f": "F"})");

    const std::vector<std::string> esperado = {
        "es: faltan 5 claves ['b', 'c', 'd', 'e']",
        "es: sobran ['x', 'y', 'z', 'w']",
        "pt/a: marcadores distintos (['%s'] vs ['%d'])",
        "pt/b: marcadores distintos (['%d'] vs [])",
        "pt: 4 textos vacios ['c', 'd', 'e']",
        "fr (Français): falta el archivo",
        "de (Deutsch): falta el archivo",
        "it (Italiano): falta el archivo",
        "ja/a: marcadores distintos (['%s'] vs ['%s', '%s'])",
    };
    EXPECT_EQ(idiomas::revisar(), esperado);
}

TEST_F(CatalogoHecho, RevisarSinReferenciaDaUnaSolaLinea) {
    poner("es", R"({"a": "A"})");
    EXPECT_EQ(idiomas::revisar(), std::vector<std::string>{"no pude leer en.json"});
    // The failed read of en is remembered, so without this reset the next check would pass without
    // looking at the new file. It shows that an empty reference is treated as an unreadable one.
    idiomas::usar_carpeta(tmp.ruta());
    poner("en", "{}");
    EXPECT_EQ(idiomas::revisar(), std::vector<std::string>{"no pude leer en.json"});
}

TEST(CatalogoReal, PasaLaRevisionYEstaTraducido) {
    idiomas::usar_carpeta(REALES);
    EXPECT_EQ(idiomas::revisar(), std::vector<std::string>{});
    const idiomas::Catalogo& en = idiomas::textos("en");
    for (const auto& i : idiomas::IDIOMAS) {
        const std::string codigo(i.codigo);
        SCOPED_TRACE(codigo);
        EXPECT_EQ(idiomas::t(codigo, "titulo_app"), "Fondalia");
        if (i.codigo == idiomas::RESPALDO) continue;
        // A real translation, not a copy of the English file: few texts may stay the same
        // (brand names, "Top", "%d:00").
        int iguales = 0;
        for (const auto& [clave, texto] : idiomas::textos(codigo).items()) {
            // en is const, so operator[] cannot add a key it lacks; contains has to come first.
            if (en.contains(clave) && en[clave] == texto) ++iguales;
        }
        EXPECT_LT(iguales, 12);
    }
}

// estado is the exit status, or -1 if the command could not be started or did not end by itself.
struct Salida {
    int estado;
    std::string texto;
};

// popen hands the order to the shell and captures standard output only.
Salida ejecutar(const std::string& orden) {
    Salida s{-1, ""};
    FILE* f = popen(orden.c_str(), "r");
    if (!f) return s;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, f)) s.texto.append(buf, n);
    // pclose waits for the command to end and returns a wait status, not an exit code, hence the
    // macros. It comes after the reading, once the output is exhausted.
    const int st = pclose(f);
    s.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return s;
}

const std::string COMANDO = std::string(FONDALIA_BIN) + "/fondalia-idiomas";

TEST(ComandoIdiomas, CatalogoRealCompleto) {
    idiomas::usar_carpeta(REALES);
    // The quotes keep a path with spaces as one word for the shell. The expected key count comes
    // from the same folder, so a new text in the catalogues needs no change here.
    const Salida s = ejecutar("'" + COMANDO + "' '" + REALES.string() + "'");
    EXPECT_EQ(s.estado, 0);
    EXPECT_EQ(s.texto, "21 idiomas, " + std::to_string(idiomas::textos("en").size()) +
                           " claves de referencia\n"
                           "todos completos y con los mismos marcadores\n");
}

TEST_F(CatalogoHecho, ComandoListaLasFallasYTerminaConUno) {
    poner("en", R"({"a": "A %s", "b": "B"})");
    for (const auto& i : idiomas::IDIOMAS) {
        // en keeps its own text as the reference, and the other languages get the same markers
        // with different words. Only ru, which lacks the %s of a, is at fault, and one fault is
        // enough for exit status 1.
        if (i.codigo != "en" && i.codigo != "ru")
            poner(std::string(i.codigo), R"({"a": "%s", "b": "b"})");
    }
    poner("ru", R"({"a": "А", "b": "Б"})");
    const Salida s = ejecutar("'" + COMANDO + "' '" + tmp.ruta().string() + "'");
    EXPECT_EQ(s.estado, 1);
    EXPECT_EQ(s.texto,
              "21 idiomas, 2 claves de referencia\n"
              "\n"
              "FALLAS (1):\n"
              "   X ru/a: marcadores distintos (['%s'] vs [])\n");
}

}  // namespace
