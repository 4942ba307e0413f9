// Files written whole through a private temporary and one rename, links replaced rather than
// followed, owner-only permissions, locked merges that keep every process's keys, and JSON read
// with a bounded depth.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/archivos.hpp"
#include "foundation/cache_json.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// lstat reads the entry itself, so a link left at p is judged by its own mode and not by its
// target's. The mask 0777 drops the file type and the special bits, leaving values such as 0600.
unsigned permisos(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// anidado(2) gives [[1]]. The brackets balance, so a text built here can only be refused for its
// depth, not for its shape.
std::string anidado(int niveles, const std::string& dentro = "1") {
    return std::string(niveles, '[') + dentro + std::string(niveles, ']');
}

class Archivos : public prueba::ConDatos {};

TEST_F(Archivos, AWriteReplacesALinkInsteadOfWritingThroughIt) {
    const fs::path ajeno = tmp.ruta() / "ajeno.txt";
    prueba::escribir(ajeno, "de otro programa");
    const fs::path destino = datos() / "estado_now_playing.json";
    // Opening destino for writing would follow this link and truncate ajeno.txt. A rename acts on
    // the link's own name, which is why the target must still hold its text afterwards.
    fs::create_symlink(ajeno, destino);

    archivos::escribir(destino, "{}");

    EXPECT_EQ(prueba::leer(ajeno), "de otro programa");
    EXPECT_FALSE(fs::is_symlink(destino));
    EXPECT_EQ(prueba::leer(destino), "{}");
    EXPECT_EQ(permisos(destino), 0600u);
    // The temporary sits beside its destination and ends in .tmp, so one left behind would show up
    // in this listing.
    for (const auto& e : fs::directory_iterator(datos()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(Archivos, NewFoldersAndFilesAreOwnerOnly) {
    const fs::path hondo = datos() / "a" / "b" / "c";
    ASSERT_TRUE(archivos::crear_carpetas(hondo));
    // The parents are checked as well as the last folder: a mode applied to the last one alone
    // would leave a and a/b with whatever the umask allows.
    for (const fs::path& p : {datos() / "a", datos() / "a" / "b", hondo})
        EXPECT_EQ(permisos(p), 0700u) << p;
    archivos::escribir(hondo / "x.json", "1");
    EXPECT_EQ(permisos(hondo / "x.json"), 0600u);
}

TEST_F(Archivos, AFailedWriteLeavesTheFileAndNoTemporary) {
    const fs::path destino = datos() / "carpeta";
    fs::create_directories(destino / "dentro");  // a non-empty folder cannot be renamed over
    // A file cannot take the place of a folder, and by the time the rename finds that out the
    // temporary already exists. The loop below checks that it is gone after the throw.
    EXPECT_THROW(archivos::escribir(destino, "x"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(destino / "dentro"));
    for (const auto& e : fs::directory_iterator(datos()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(Archivos, TemporaryNamesNeverRepeat) {
    const fs::path d = datos() / "fondo.jpg";
    std::set<fs::path> vistos;
    // second is false when the path is already in the set, so a single repeat among the 1000 names
    // fails. The destination never changes, so the names must differ by what is added to it.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(vistos.insert(archivos::temporal_para(d)).second);
}

// A destination whose name is near the system's limit (a Japanese title of 80 characters is
// 240 bytes) is still written: the temporary's name is cut to leave room for its suffix.
TEST_F(Archivos, ANameNearTheLimitStillGetsItsTemporary) {
    std::string nombre;
    // Four characters of three UTF-8 bytes add 12 bytes a round: 20 rounds give 240, and .jpg
    // makes 244. That leaves 11 bytes under the usual limit of 255 for one name.
    for (int i = 0; i < 20; ++i) nombre += "星野源恋";
    nombre += ".jpg";
    ASSERT_EQ(nombre.size(), 244u);
    const fs::path destino = datos() / fs::u8path(nombre);
    const fs::path t = archivos::temporal_para(destino);
    EXPECT_LE(t.filename().string().size(), 255u);
    // Sharing the folder keeps both names on one file system; rename fails across two.
    EXPECT_EQ(t.parent_path(), destino.parent_path());
    EXPECT_EQ(t.extension(), ".tmp");
    // Cutting the long name must not cut away the part that makes each temporary unique.
    EXPECT_NE(archivos::temporal_para(destino), t);
    archivos::escribir(destino, "contenido");
    EXPECT_EQ(archivos::leer_bytes(destino), "contenido");
}

// Four processes merging 100 keys each into one cache at the same time keep all 400.
TEST_F(Archivos, ConcurrentMergesFromSeveralProcessesKeepEveryKey) {
    const fs::path cache = datos() / "resueltos.json";
    std::vector<pid_t> hijos;
    for (int p = 0; p < 4; ++p) {
        // Separate processes share no mutex in memory, so only a lock that works between processes
        // can stop one merge from overwriting the keys another has just added.
        const pid_t h = ::fork();
        ASSERT_GE(h, 0);
        // Keys run from 0-0 to 3-99 and no two children share one, so a lost update shows as fewer
        // than 400. _exit ends the child here, without running the exit handlers or flushing the
        // buffers it inherited from the parent.
        if (h == 0) {
            for (int i = 0; i < 100; ++i)
                json_archivo::fusionar(cache,
                                       json{{std::to_string(p) + "-" + std::to_string(i), i}});
            ::_exit(0);
        }
        hijos.push_back(h);
    }
    for (pid_t h : hijos) {
        int estado = 0;
        ::waitpid(h, &estado, 0);
        // A child ended by a signal or an uncaught exception fails here, which tells a crash from
        // a lost key.
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    }
    json j;
    ASSERT_EQ(json_archivo::leer(cache, j), json_archivo::Lectura::bien);
    EXPECT_EQ(j.size(), 400u);
}

TEST(ProfundidadJson, NestingPastTheCapIsRefusedBeforeParsing) {
    const int tope = json_archivo::PROFUNDIDAD_MAXIMA;
    // The cap itself is accepted and one level more is refused. An object counts as a level too,
    // so wrapping tope - 1 arrays in one lands exactly on the cap. Brackets inside a string do not
    // count, even after an escaped quote, which does not close the string.
    const std::pair<std::string, bool> casos[] = {
        {anidado(tope), true},
        {anidado(tope + 1), false},
        {anidado(50000), false},
        {std::string(50000, '{'), false},                   // unclosed: refused, not parsed
        {"[\"" + std::string(100, '[') + "\"]", true},      // brackets inside a text
        {"[\"\\\"" + std::string(100, '[') + "\"]", true},  // after an escaped quote
        {"{\"a\":" + anidado(tope - 1) + "}", true},
        {"{\"a\":" + anidado(tope) + "}", false},
    };
    for (const auto& [texto, valido] : casos)
        EXPECT_EQ(json_archivo::analizar<json>(texto).has_value(), valido) << texto.substr(0, 80);
}

TEST_F(Archivos, ADeepOrBrokenFileReadsAsEmptyAndIsLoggedOncePerFile) {
    const std::pair<const char*, std::string> casos[] = {
        {"hondo.json", "{\"a\":" + anidado(50000) + "}"},
        {"roto.json", "{roto"},
        {"lista.json", "[1, 2]"},
    };
    for (const auto& [nombre, texto] : casos) prueba::escribir(datos() / nombre, texto);
    // Each file is read four times, twice by each reader, yet the log expected below has one line
    // per file: both readers share the memory of what was already reported.
    for (int vez = 0; vez < 2; ++vez)
        for (const auto& [nombre, texto] : casos) {
            EXPECT_TRUE(json_archivo::leer_objeto(datos() / nombre).empty()) << nombre;
            EXPECT_TRUE(json_archivo::leer_cache(datos() / nombre).empty()) << nombre;
        }
    // A missing file also reads as empty, but it is an ordinary state and must leave no line in
    // the log.
    EXPECT_TRUE(json_archivo::leer_objeto(datos() / "falta.json").empty());
    EXPECT_TRUE(json_archivo::leer_cache(datos() / "falta.json").empty());

    EXPECT_EQ(prueba::leer(rutas::LOG()).find("falta.json"), std::string::npos);
    std::istringstream log(prueba::leer(rutas::LOG()));
    std::vector<std::string> lineas;
    // The first 21 characters of each line are dropped unchecked and the message is compared from
    // there. A shorter line would make substr throw and fail the test.
    for (std::string l; std::getline(log, l);) lineas.push_back(l.substr(21));
    EXPECT_EQ(lineas, (std::vector<std::string>{
                          "no pude leer hondo.json (anidado demasiado hondo), lo tomo como vacio",
                          "no pude leer roto.json (no es JSON valido), lo tomo como vacio",
                          "no pude leer lista.json (no es un objeto JSON), lo tomo como vacio"}));
}

TEST(MiembrosJson, TypedMembersFallBackToTheirDefaults) {
    const json j = {{"t", "x"}, {"n", 2.5}, {"b", true}, {"nulo", nullptr}};
    EXPECT_EQ(json_archivo::texto_de(j, "t"), "x");
    EXPECT_EQ(json_archivo::texto_de(j, "n", "d"), "d");
    EXPECT_EQ(json_archivo::texto_de(json::array(), "t", "d"), "d");
    EXPECT_EQ(json_archivo::numero_de(j, "n"), 2.5);
    // true is not taken as the number 1: a member of another type gives the default, just as a
    // missing one would.
    EXPECT_EQ(json_archivo::numero_de(j, "b", 7), 7);
    EXPECT_TRUE(json_archivo::booleano_de(j, "b"));
    EXPECT_TRUE(json_archivo::booleano_de(j, "t", true));
    EXPECT_EQ(json_archivo::texto_opcional(j, "nulo"), std::nullopt);
}

}  // namespace
