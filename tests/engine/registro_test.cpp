// The engine's log: entry format, the secret mask, the size cut, and that logging never fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>

#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using registro::registrar;
using registro::sin_secretos;

using Registro = prueba::ConDatos;

std::vector<std::string> lineas(const std::string& texto) {
    std::vector<std::string> v;
    std::istringstream s(texto);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
}

TEST(SinSecretos, MasksEveryKeyAndNothingElse) {
    const std::pair<const char*, const char*> casos[] = {
        {"GET /2.0/?api_key=0123456789abcdef0123456789ABCDEF&user=x",
         "GET /2.0/?api_key=(oculta)&user=x"},
        {"api_key=ab y api_key=cd", "api_key=(oculta) y api_key=(oculta)"},
        {"api_key=", "api_key="},
        // Whatever its characters: a key pasted with a blank, a typo, or no key at all.
        {"api_key=zz", "api_key=(oculta)"},
        {"api_key=12zz&x=1", "api_key=(oculta)&x=1"},
        {"GET /2.0/?api_key=+0123456789abcdef&user=x", "GET /2.0/?api_key=(oculta)&user=x"},
        {"?api_key=%200123abc&", "?api_key=(oculta)&"},
        {"?API_KEY=KEY-abc.def~1 y", "?API_KEY=(oculta) y"},
        {"method=auth.getSession&api_sig=9f&sk=d580d57f",
         "method=auth.getSession&api_sig=(oculta)&sk=(oculta)"},
        {"?password=p%40ss&token=t0k&client_secret=s",
         "?password=(oculta)&token=(oculta)&client_secret=(oculta)"},
        {"code_verifier=abc-_~", "code_verifier=(oculta)"},
        {R"x({"api_key": " 0123-KEY", "spotify_refresh": "AQ\"x"})x",
         R"x({"api_key": "(oculta)", "spotify_refresh": "(oculta)"})x"},
        {"apikey=1234 task=5 desk=6", "apikey=1234 task=5 desk=6"},
        {"sin nada", "sin nada"},
        // Tokens and sign-in codes echoed by a service or carried in a request body.
        {"POST grant_type=refresh_token&refresh_token=AQD-x_9&client_id=c",
         "POST grant_type=refresh_token&refresh_token=(oculta)&client_id=c"},
        {"?code=AQBx7&state=s", "?code=(oculta)&state=s"},
        {"error_code=7 postcode=123", "error_code=7 postcode=123"},
        {R"x({"access_token": "BQDa", "refresh_token":"AQx", "expires_in": 3600})x",
         R"x({"access_token": "(oculta)", "refresh_token":"(oculta)", "expires_in": 3600})x"},
        {"Authorization: Bearer BQDa.b-c\nHost: x", "Authorization: (oculta)\nHost: x"},
        {"authorization=Basic YWJj", "authorization=(oculta)"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(sin_secretos(texto), esperado) << texto;
}

TEST_F(Registro, OneEntryPerCallWithLocalTimeTwoBlanksAndTheMaskedMessage) {
    registrar("primera");
    registro::registrar_lineas({"error inesperado:", "linea 2 api_key=abc123"});

    const auto l = lineas(prueba::leer(rutas::LOG()));
    ASSERT_EQ(l.size(), 3u);
    const std::regex hora(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  primera)");
    EXPECT_TRUE(std::regex_match(l[0], hora)) << l[0];
    EXPECT_EQ(l[1].substr(19), "  error inesperado:");
    // Our own trace stays readable, under its message, where no entry begins.
    EXPECT_EQ(l[2], std::string(21, ' ') + "linea 2 api_key=(oculta)");
}

// Text from a listening service (a title, an error page) is written with its control characters
// as visible escapes: it can neither forge an entry, nor drive the terminal that shows standard
// output, nor reorder the line around it.
TEST_F(Registro, ControlCharactersFromOutsideAreShownAsEscapes) {
    const std::pair<std::string, std::string> casos[] = {
        {"suena: Tema\n2026-12-16 00:00:00  rotacion -> falso.jpg",
         "suena: Tema\\n2026-12-16 00:00:00  rotacion -> falso.jpg"},
        {"a\r\tb\x1b[2Jc\x07\x7f", "a\\r\\tb\\x1b[2Jc\\x07\\x7f"},
        {"gpj.\u202eexe \u2066x\u2069 \u200f \u061c",
         "gpj.\\u202eexe \\u2066x\\u2069 \\u200f \\u061c"},
        {"c1 \u0085 \u009b fin \u2028", "c1 \\u0085 \\u009b fin \\u2028"},
        {"Björk – Jóga ♥ 日本 \u200b", "Björk – Jóga ♥ 日本 \u200b"},
    };
    for (const auto& [mensaje, esperado] : casos) {
        fs::remove(rutas::LOG());
        testing::internal::CaptureStdout();
        registrar(mensaje);
        const std::string salida = testing::internal::GetCapturedStdout();
        const auto l = lineas(prueba::leer(rutas::LOG()));
        ASSERT_EQ(l.size(), 1u) << mensaje;
        EXPECT_EQ(l[0].substr(21), esperado);
        EXPECT_EQ(salida.substr(21), esperado + "\n");
    }
    // A line of our own trace that carries text from outside is escaped as well.
    fs::remove(rutas::LOG());
    registro::registrar_lineas(
        {"error inesperado:", "std::runtime_error: x\n2026-01-01 00:00:00  y"});
    EXPECT_EQ(lineas(prueba::leer(rutas::LOG())).size(), 2u);
}

TEST_F(Registro, TheEntryAlsoGoesToStandardOutput) {
    testing::internal::CaptureStdout();
    registrar("hola api_key=ff");
    const std::string salida = testing::internal::GetCapturedStdout();
    EXPECT_THAT(salida, testing::EndsWith("  hola api_key=(oculta)\n"));
}

TEST_F(Registro, ALogPastHalfAMebibyteIsCutToItsLast500Lines) {
    std::string grande;
    for (int i = 0; grande.size() <= 600 * 1024; ++i) {
        grande +=
            "2024-01-01 00:00:00  linea " + std::to_string(i) + " " + std::string(40, 'x') + "\n";
    }
    const auto originales = lineas(grande);
    prueba::escribir(rutas::LOG(), grande);

    registrar("nueva");

    const auto l = lineas(prueba::leer(rutas::LOG()));
    ASSERT_EQ(l.size(), 501u);
    EXPECT_EQ(l.front(), originales[originales.size() - 500]);
    EXPECT_EQ(l[499], originales.back());
    EXPECT_THAT(l.back(), testing::EndsWith("  nueva"));
}

TEST_F(Registro, ALogAtTheLimitIsLeftWhole) {
    std::string justo(524287, 'a');
    justo += '\n';
    prueba::escribir(rutas::LOG(), justo);

    registrar("nueva");

    EXPECT_EQ(lineas(prueba::leer(rutas::LOG())).size(), 2u);
}

TEST_F(Registro, DamagedBytesInAnOversizedLogDoNotStopTheCut) {
    std::string grande;
    while (grande.size() <= 530 * 1024) grande += "mal \xff\xfe byte\n";
    prueba::escribir(rutas::LOG(), grande);

    registrar("nueva");

    const auto l = lineas(prueba::leer(rutas::LOG()));
    ASSERT_EQ(l.size(), 501u);
    EXPECT_EQ(l.front(), "mal \xef\xbf\xbd\xef\xbf\xbd byte");
}

// A link planted in the log's place: the cut replaces the link and leaves its target whole, and
// so does an append.
TEST_F(Registro, ALinkInPlaceOfTheLogIsReplacedNotFollowed) {
    const fs::path ajeno = tmp.ruta() / "ajeno.txt";
    std::string grande;
    while (grande.size() <= 1024 * 1024) grande += "linea ajena\n";
    prueba::escribir(ajeno, grande);
    for (const bool grande_el_enlace : {true, false}) {
        fs::remove(rutas::LOG());
        fs::create_symlink(grande_el_enlace ? ajeno : tmp.ruta() / "otro.txt", rutas::LOG());
        if (!grande_el_enlace) prueba::escribir(tmp.ruta() / "otro.txt", "corto\n");

        registrar("nueva");

        EXPECT_FALSE(fs::is_symlink(rutas::LOG()));
        EXPECT_THAT(prueba::leer(rutas::LOG()), testing::EndsWith("  nueva\n"));
    }
    EXPECT_EQ(prueba::leer(ajeno), grande);
    EXPECT_EQ(prueba::leer(tmp.ruta() / "otro.txt"), "corto\n");
}

// Entries of a few kilobytes from several processes at once arrive whole, one per line.
TEST_F(Registro, LongEntriesFromConcurrentProcessesNeverInterleave) {
    std::vector<pid_t> hijos;
    for (int p = 0; p < 4; ++p) {
        const pid_t h = ::fork();
        ASSERT_GE(h, 0);
        if (h == 0) {
            ::freopen("/dev/null", "w", stdout);
            for (int i = 0; i < 50; ++i) registrar(std::string(3000, static_cast<char>('a' + p)));
            ::_exit(0);
        }
        hijos.push_back(h);
    }
    for (pid_t h : hijos) ::waitpid(h, nullptr, 0);
    const auto l = lineas(prueba::leer(rutas::LOG()));
    ASSERT_EQ(l.size(), 200u);
    for (const auto& linea : l) {
        const std::string mensaje = linea.substr(21);
        ASSERT_EQ(mensaje.size(), 3000u);
        EXPECT_EQ(mensaje.find_first_not_of(mensaje[0]), std::string::npos);
    }
}

TEST_F(Registro, AnUnwritableLogIsIgnored) {
    fs::create_directories(rutas::LOG());  // a folder where the file should be
    EXPECT_NO_THROW(registrar("no cabe"));
    EXPECT_TRUE(fs::is_directory(rutas::LOG()));
}

}  // namespace

namespace {

// A disk that fills up in the middle of an entry: the process may write only `cabe` more bytes
// to any file (RLIMIT_FSIZE), the rest of the write is refused as by a full disk.
TEST_F(Registro, AnEntryCutShortByAFullDiskIsTakenBack) {
    registrar("antes");
    const auto tam = fs::file_size(rutas::LOG());
    const pid_t h = ::fork();
    ASSERT_GE(h, 0);
    if (h == 0) {
        ::freopen("/dev/null", "w", stdout);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit tope{static_cast<rlim_t>(tam + 40), static_cast<rlim_t>(tam + 40)};
        ::setrlimit(RLIMIT_FSIZE, &tope);
        registrar("una entrada larga que el disco lleno deja a medias " + std::string(200, 'x'));
        ::_exit(0);
    }
    int estado = 0;
    ::waitpid(h, &estado, 0);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(fs::file_size(rutas::LOG()), tam) << "a fragment stayed";

    registrar("despues");
    const auto l = lineas(prueba::leer(rutas::LOG()));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].substr(21), "despues");
}

}  // namespace
