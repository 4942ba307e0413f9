// The Linux files that run the engine: systemd units and freedesktop entries, checked against
// golden files and the freedesktop/systemd validators, with paths full of characters that each
// format treats specially.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "desktop/linux/proceso.hpp"
#include "desktop/linux/unidades.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path DATOS = FONDALIA_DORADOS;

// Folder names that quoting must carry unchanged.
const std::vector<std::string> RUTAS_DIFICILES = {
    "Mis programas", "R&B",          "l'ecran", "dijo \"hola\"", "100% puro", "$HOME y ${USER}",
    "barra\\atras",  "Música ñandú", "tab`s;#", "  blancos  ",   "l'a=b",     "x=y",
};

// A round trip: the unit is written, its command line is taken out, and the program is read back
// from it. The quoting may take whatever form it likes as long as the same path returns.
TEST(Unidades, TheServiceRunsTheProgramItNamesWhateverItsPath) {
    for (const auto& nombre : RUTAS_DIFICILES) {
        SCOPED_TRACE(nombre);
        const fs::path programa = fs::path("/opt") / nombre / "fondalia";
        const auto exec = unidades::exec_start(unidades::servicio(programa));
        // Stops the test here when the unit has no command line, as the lines below read the
        // value.
        ASSERT_TRUE(exec);
        EXPECT_THAT(*exec, testing::EndsWith(" --una-vez"));
        EXPECT_EQ(unidades::programa_de_exec(*exec), programa.string());
    }
}

// This older form starts the program through /usr/bin/env. That prefix is skipped, \" gives a
// plain quote and $$ gives one dollar sign, so $$x reads as $x.
TEST(Unidades, UnitsOfEarlierVersionsAreStillReadBack) {
    EXPECT_EQ(
        unidades::programa_de_exec("/usr/bin/env \"/opt/l'a \\\"b\\\" $$x/fondalia\" --una-vez"),
        "/opt/l'a \"b\" $x/fondalia");
}

// A line break in a path would end the line of the unit file and let the rest be read as another
// setting, so such characters raise instead of being escaped.
TEST(Unidades, ControlCharactersInAPathAreRefused) {
    EXPECT_THROW(unidades::exec_de("/opt/dos\nlineas/fondalia"), std::invalid_argument);
    EXPECT_THROW(unidades::argumento_exec("a\tb"), std::invalid_argument);
}

// The comparison is exact, so a change in spacing or in the order of the settings also needs new
// golden files.
TEST(Unidades, UnitsMatchTheirGoldenFiles) {
    EXPECT_EQ(unidades::servicio("/opt/R&B y l'ecran/fondalia"),
              prueba::leer(DATOS / "fondalia.service"));
    EXPECT_EQ(unidades::temporizador(), prueba::leer(DATOS / "fondalia.timer"));
    EXPECT_EQ(unidades::escucha("/opt/R&B y l'ecran/fondalia"),
              prueba::leer(DATOS / "fondalia-escucha.service"));
}

// systemd's own checker, where it is installed: the program must exist and be executable.
TEST(Unidades, SystemdAcceptsTheUnits) {
    if (proceso::ejecutar({"systemd-analyze", "--version"}).estado != 0)
        GTEST_SKIP() << "systemd-analyze no esta instalado";
    for (const std::string nombre :
         {"Mis programas", "R&B 100% $x", "l'ecran \"b\\c\"", "Música", "l'a=b $x", "x=y"}) {
        SCOPED_TRACE(nombre);
        prueba::CarpetaTemporal tmp;
        const fs::path programa = tmp.ruta() / nombre / "fondalia";
        // Writes what it was started with, one a line.
        prueba::escribir(programa,
                         "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done\n");
        // Needed twice: the program is started directly below, and systemd's checker complains
        // about a command that is not executable.
        fs::permissions(programa, fs::perms::owner_all);
        // The command line the unit runs, run here: the program, with --una-vez.
        const auto palabras =
            unidades::argumentos_de_exec(*unidades::exec_start(unidades::servicio(programa)));
        const auto corrida = proceso::ejecutar(palabras);
        EXPECT_EQ(corrida.estado, 0) << corrida.error;
        // With one argument a line, a path split at a blank would show up as extra lines, and a
        // wrongly undone escape as a changed first line.
        EXPECT_EQ(corrida.salida, programa.string() + "\n--una-vez\n");
        const auto escucha = proceso::ejecutar(
            unidades::argumentos_de_exec(*unidades::exec_start(unidades::escucha(programa))));
        EXPECT_EQ(escucha.salida, programa.string() + "\n--escuchar\n");
        // The three units share one folder and are checked together, so the timer is seen beside
        // the service of the same name, the one a timer starts by default.
        prueba::escribir(tmp.ruta() / "fondalia.service", unidades::servicio(programa));
        prueba::escribir(tmp.ruta() / "fondalia.timer", unidades::temporizador());
        prueba::escribir(tmp.ruta() / "fondalia-escucha.service", unidades::escucha(programa));
        // Only the error text is examined, not the exit status, because complaints about the
        // session may come along with it.
        auto r = proceso::ejecutar({"systemd-analyze", "verify",
                                    (tmp.ruta() / "fondalia.service").string(),
                                    (tmp.ruta() / "fondalia.timer").string(),
                                    (tmp.ruta() / "fondalia-escucha.service").string()});
        // Without a user session it complains about its runtime folder, not about the units.
        EXPECT_THAT(r.error, testing::Not(HasSubstr("fondalia.service:")));
        EXPECT_THAT(r.error, testing::Not(HasSubstr("fondalia.timer:")));
        EXPECT_THAT(r.error, testing::Not(HasSubstr("fondalia-escucha.service:")));
        // These last two look for faults by their wording, whichever unit they concern.
        EXPECT_THAT(r.error, testing::Not(HasSubstr("bad unit file")));
        EXPECT_THAT(r.error, testing::Not(HasSubstr("not executable")));
    }
}

// The Exec key as a desktop reads it back: string escapes first, then the quoting rules.
std::vector<std::string> leer_exec(const std::string& valor) {
    // The order of the two passes matters, because a value is escaped twice. One backslash in a
    // path stands in the file as four: this pass leaves two, and the quoting pass below leaves
    // one.
    std::string s;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (valor[i] == '\\' && i + 1 < valor.size()) {
            const char c = valor[++i];
            s += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            s += valor[i];
        }
    }
    std::vector<std::string> args;
    // The header does not advance i, since each branch moves it. Blanks between arguments are
    // skipped one at a time, so several in a row make no empty argument.
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        std::string a;
        if (s[i] == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                // Steps over the backslash so that the next character is taken literally; an
                // escaped quote therefore does not end the argument.
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                // Inside the quotes a doubled percent sign stands for one, as a single one would
                // begin a field code: "100%% puro" reads as "100% puro".
                if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
                a += s[i];
            }
            // Moves past the closing quote. If the quote was never closed, i ends up beyond the
            // text and the outer loop stops.
            ++i;
        } else {
            for (; i < s.size() && s[i] != ' '; ++i) a += s[i];
        }
        args.push_back(a);
    }
    return args;
}

// Returns what follows "clave=" on the first line that starts with it, or empty text when there is
// none. The match is made only at the start of the line and includes the equals sign, so asking
// for Exec does not find a TryExec line.
std::string valor_de(const std::string& entrada, const std::string& clave) {
    std::istringstream lineas(entrada);
    for (std::string l; std::getline(lineas, l);)
        if (l.rfind(clave + "=", 0) == 0) return l.substr(clave.size() + 1);
    return "";
}

TEST(Entradas, ExecCarriesEveryPathAndArgumentUnchanged) {
    for (const auto& nombre : RUTAS_DIFICILES) {
        SCOPED_TRACE(nombre);
        unidades::Entrada e;
        e.nombre = "Fondalia";
        e.programa = fs::path("/opt") / nombre / "fondalia";
        e.argumentos = {"--bandeja"};
        // A missing Exec line would give no arguments at all, and so fail the comparison below.
        const auto exec = leer_exec(valor_de(unidades::entrada(e), "Exec"));
        EXPECT_EQ(exec, (std::vector<std::string>{e.programa.string(), "--bandeja"}));
    }
}

TEST(Entradas, MatchTheGoldenFileAndPassDesktopFileValidate) {
    unidades::Entrada menu;
    menu.nombre = "Fondalia";
    menu.comentario = "Fondos de escritorio con lo que escuchas";
    menu.programa = "/opt/R&B 100% l'ecran \"x\"/fondalia";
    menu.carpeta = menu.programa.parent_path();
    menu.icono = "/home/ana/.local/share/Fondalia/icono.png";
    // Compared before the possible skip, so the golden file is checked even where the validator is
    // not installed.
    EXPECT_EQ(unidades::entrada(menu), prueba::leer(DATOS / "fondalia.desktop"));

    if (proceso::ejecutar({"desktop-file-validate", "--help"}).estado != 0)
        GTEST_SKIP() << "desktop-file-validate no esta instalado";
    // The variants are copies of the menu entry, so each differs only in what is set here: the
    // engine's entry has no icon and is hidden, while the tray's changes just its arguments.
    unidades::Entrada motor = menu;
    motor.argumentos = {"--servicio"};
    motor.icono.reset();
    motor.oculta = true;
    unidades::Entrada bandeja = menu;
    bandeja.argumentos = {"--bandeja"};
    for (const auto* e : {&menu, &motor, &bandeja}) {
        prueba::CarpetaTemporal tmp;
        // The validator also looks at the file's extension, so the name has to end in .desktop.
        const fs::path archivo = tmp.ruta() / "fondalia.desktop";
        prueba::escribir(archivo, unidades::entrada(*e));
        auto r = proceso::ejecutar({"desktop-file-validate", archivo.string()});
        EXPECT_EQ(r.estado, 0) << r.salida << r.error;
        // Warnings and hints need not change the exit status, so the validator must print nothing
        // either.
        EXPECT_EQ(r.salida + r.error, "");
    }
}

}  // namespace
