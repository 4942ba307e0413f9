// Installing and removing the engine on Linux, for real: the built executables run in a private
// home whose folders come from the XDG variables, with a recording stand-in for `systemctl` on
// PATH (or none at all, for systems without a user systemd).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "desktop/candado.hpp"
#include "desktop/linux/proceso.hpp"
#include "desktop/residentes.hpp"
#include "engine/instalacion.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

const fs::path BIN = FONDALIA_BIN;

// The stand-in: records each call, answers `is-enabled` from what was enabled, and refuses to
// enable while the file "rechazar" exists beside it.
constexpr const char* SYSTEMCTL = R"(#!/bin/sh
aqui=$(dirname "$0")
echo "$*" >> "$aqui/systemctl.log"
case "$*" in
  *"enable --now"*)
    if [ -e "$aqui/rechazar" ]; then echo "Failed to enable unit: Access denied" >&2; exit 1; fi
    touch "$aqui/activado"; echo "Created symlink fondalia.timer." ;;
  *disable*) rm -f "$aqui/activado" ;;
  *is-enabled*) [ -e "$aqui/activado" ] || exit 1 ;;
esac
exit 0
)";

class Instalacion : public ::testing::Test {
  protected:
    void SetUp() override {
        raiz = tmp.ruta() / "casa";
        poner("HOME", raiz);
        poner("XDG_CONFIG_HOME", raiz / "config");
        poner("XDG_DATA_HOME", raiz / "datos");
        poner("XDG_RUNTIME_DIR", raiz / "run");
        fs::create_directories(raiz / "run");
        fs::permissions(raiz / "run", fs::perms::owner_all);
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CURRENT_DESKTOP",
                              "DESKTOP_SESSION", "FONDALIA_TAREA"})
            quitar(v);
        herramientas = tmp.ruta() / "herramientas";
        prueba::escribir(herramientas / "systemctl", SYSTEMCTL);
        fs::permissions(herramientas / "systemctl", fs::perms::owner_all);
        poner("PATH", herramientas.string() + ":/usr/bin:/bin");
        // Only the curated item, without a curated folder: the first pass asks no web service,
        // finds nothing and touches no desktop.
        prueba::escribir(datos() / "config.json",
                         R"({"modo": "rotacion", "incluidos": ["curados"]})");
    }
    void TearDown() override {
        // A resident engine that a failed test left running: the number in its lock file, when
        // that process runs one of this test's copies.
        const std::string pid = prueba::leer(raiz / "run" / "Fondalia.Servicio.lock");
        std::error_code ec;
        const fs::path exe =
            fs::read_symlink("/proc/" + pid.substr(0, pid.find('\n')) + "/exe", ec);
        if (!ec && exe.string().rfind(tmp.ruta().string(), 0) == 0) kill(std::stoi(pid), SIGKILL);
        for (const auto& [nombre, valor] : antes) {
            if (valor)
                setenv(nombre.c_str(), valor->c_str(), 1);
            else
                unsetenv(nombre.c_str());
        }
    }

    void poner(const std::string& nombre, const fs::path& valor) {
        guardar(nombre);
        setenv(nombre.c_str(), valor.c_str(), 1);
    }
    void quitar(const std::string& nombre) {
        guardar(nombre);
        unsetenv(nombre.c_str());
    }
    void guardar(const std::string& nombre) {
        if (antes.count(nombre)) return;
        const char* v = std::getenv(nombre.c_str());
        antes[nombre] = v ? std::optional<std::string>(v) : std::nullopt;
    }

    // Copies the main executable (and the resident one, when asked) into `carpeta` of the test's
    // folder; returns the copy of the main one.
    fs::path copiar(const std::string& carpeta, bool con_motor) {
        const fs::path destino = tmp.ruta() / carpeta;
        fs::create_directories(destino);
        fs::copy_file(BIN / "fondalia", destino / "fondalia");
        if (con_motor) fs::copy_file(BIN / "FondaliaMotor", destino / "FondaliaMotor");
        fs::create_directory_symlink(BIN / "idiomas", destino / "idiomas");
        return destino / "fondalia";
    }

    // No systemctl at all (nor the real one of /usr/bin, which might reach a real user manager).
    void sin_systemctl() {
        fs::remove(herramientas / "systemctl");
        poner("PATH", herramientas);
    }

    fs::path datos() const { return raiz / "datos" / "Fondalia"; }
    fs::path unidades() const { return raiz / "config" / "systemd" / "user"; }
    fs::path autostart() const { return raiz / "config" / "autostart"; }
    std::string llamadas() const { return prueba::leer(herramientas / "systemctl.log"); }

    std::vector<std::string> log() const {
        std::vector<std::string> r;
        std::istringstream f(prueba::leer(datos() / "now_playing.log"));
        for (std::string l; std::getline(f, l);)
            if (l.size() > 21 && l[4] == '-' && l[19] == ' ') r.push_back(l.substr(21));
        return r;
    }

    prueba::CarpetaTemporal tmp;
    fs::path raiz, herramientas;
    std::map<std::string, std::optional<std::string>> antes;
};

// A folder name with everything that quoting has to get right.
const std::string DIFICIL = "R&B l'ecran \"100%\" $HOME Música";

TEST_F(Instalacion, InstallingTwiceLeavesOneSchedulePointingAtTheCurrentProgram) {
    const fs::path programa = copiar(DIFICIL, false);
    for (int vez = 0; vez < 2; ++vez) {
        auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
        ASSERT_EQ(r.estado, 0) << r.error;
        EXPECT_THAT(r.salida, HasSubstr("Created symlink fondalia.timer."));
    }
    EXPECT_THAT(log(), Contains("tarea 'Fondalia' registrada, cada 2 minutos"));
    EXPECT_THAT(log(), Contains("no consegui ningun fondo para la rotacion"));
    EXPECT_THAT(llamadas(),
                HasSubstr("--user daemon-reload\n--user enable --now fondalia.timer\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(unidades()), fs::directory_iterator()), 2);

    // Read back in this process: the same folders, the same stand-in.
    EXPECT_EQ(now_playing::comando_de_la_tarea(), programa.string());
    EXPECT_EQ(now_playing::tarea_al_dia(programa), true);
    EXPECT_EQ(now_playing::tarea_al_dia(tmp.ruta() / "otra carpeta" / "fondalia"), false);
    EXPECT_TRUE(fs::exists(raiz / "datos" / "applications" / "fondalia.desktop"));
    EXPECT_THAT(prueba::leer(raiz / "datos" / "applications" / "fondalia.desktop"),
                HasSubstr("Icon=" + (datos() / "icono.png").string()));
    EXPECT_TRUE(fs::exists(datos() / "icono.png"));
}

TEST_F(Instalacion, ARefusingSchedulerFailsCleanlyAndASecondInstallRepairs) {
    const fs::path programa = copiar("a", false);
    prueba::escribir(herramientas / "rechazar", "");
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.error, "No pude crear la tarea programada.\n");
    EXPECT_THAT(r.salida, HasSubstr("Failed to enable unit: Access denied"));
    EXPECT_FALSE(fs::exists(unidades() / "fondalia.timer"));
    EXPECT_FALSE(fs::exists(unidades() / "fondalia.service"));
    EXPECT_EQ(now_playing::comando_de_la_tarea(), std::nullopt);

    fs::remove(herramientas / "rechazar");
    r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(now_playing::tarea_al_dia(programa), true);
}

TEST_F(Instalacion, AnUnwritableUnitFolderIsTheSchedulersError) {
    const fs::path programa = copiar("a", false);
    prueba::escribir(raiz / "config" / "systemd", "un archivo donde iria la carpeta");
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.error, "No pude crear la tarea programada.\n");
    EXPECT_THAT(r.salida, HasSubstr("systemd"));
}

TEST_F(Instalacion, RemovingTakesTheScheduleAwayAndKeepsTheMenuEntry) {
    const fs::path programa = copiar("a", false);
    ASSERT_EQ(proceso::ejecutar({programa.string(), "--instalar"}, 60).estado, 0);
    prueba::escribir(autostart() / "fondalia.desktop", "[Desktop Entry]\n");
    auto r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(llamadas(), HasSubstr("--user disable --now fondalia.timer\n"));
    EXPECT_FALSE(fs::exists(unidades() / "fondalia.timer"));
    EXPECT_FALSE(fs::exists(autostart() / "fondalia.desktop"));
    EXPECT_TRUE(fs::exists(raiz / "datos" / "applications" / "fondalia.desktop"));
    EXPECT_EQ(now_playing::tarea_al_dia(programa), std::nullopt);
    EXPECT_EQ(log().back(),
              "modo 'ahora suena' desinstalado, el fondo que hay se queda (este escritorio no deja "
              "leer el de antes)");

    // Removing again, with nothing installed, is no error and logs the same.
    r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 0);
    EXPECT_THAT(log().back(), HasSubstr("modo 'ahora suena' desinstalado"));
}

// Without systemctl the resident engine stands in: started (the resident executable when it lies
// beside the program, else the program with --servicio), one per user, started again at log-in by
// its autostart entry, and stopped and counted by removal. A lock file left by a crashed engine
// is in the way of neither.
TEST_F(Instalacion, WithoutSystemdTheResidentEngineRunsUntilRemoved) {
    struct Caso {
        bool con_motor;
        std::string exec;
        std::vector<std::string> segundo;
        std::string rechazo;
    };
    const std::vector<Caso> casos = {
        {true,
         "/FondaliaMotor\"",
         {"FondaliaMotor"},
         "ya habia un servicio corriendo, este se cierra"},
        {false,
         "/fondalia\" \"--servicio\"",
         {"fondalia", "--servicio"},
         "ya habia un motor corriendo, este se cierra"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.exec);
        const fs::path programa = copiar("sin systemd " + std::to_string(n++), c.con_motor);
        sin_systemctl();
        prueba::escribir(raiz / "run" / "Fondalia.Servicio.lock", "4242\n");  // from a crash

        auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
        ASSERT_EQ(r.estado, 0) << r.error;
        EXPECT_THAT(log(),
                    Contains("motor en marcha (paquete: ninguno, no hay systemd de usuario)"));
        EXPECT_TRUE(candado::hay_uno_corriendo());
        EXPECT_TRUE(now_playing::motor_activo());
        EXPECT_THAT(prueba::leer(autostart() / "fondalia-motor.desktop"), HasSubstr(c.exec));

        std::vector<std::string> segundo{(programa.parent_path() / c.segundo[0]).string()};
        segundo.insert(segundo.end(), c.segundo.begin() + 1, c.segundo.end());
        EXPECT_EQ(proceso::ejecutar(segundo, 60).estado, 0);
        EXPECT_EQ(log().back(), c.rechazo);

        // Installing again finds it running and starts no other.
        EXPECT_EQ(proceso::ejecutar({programa.string(), "--instalar"}, 60).estado, 0);

        r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
        EXPECT_EQ(r.estado, 0) << r.error;
        EXPECT_THAT(log(), Contains("motor detenido (1 proceso/s)"));
        EXPECT_FALSE(candado::hay_uno_corriendo());
        EXPECT_FALSE(fs::exists(autostart() / "fondalia-motor.desktop"));
        fs::remove(datos() / "now_playing.log");
    }

    // An autostart folder that cannot be written: logged, and the engine runs all the same. (In
    // the same test as the above: removal stops every resident engine of the user.)
    const fs::path programa = copiar("sin autostart", true);
    fs::remove_all(autostart());
    prueba::escribir(autostart(), "un archivo donde iria la carpeta");
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(log(), Contains("no pude crear la entrada de inicio del motor"));
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_EQ(proceso::ejecutar({programa.string(), "--desinstalar"}, 60).estado, 0);
    EXPECT_FALSE(candado::hay_uno_corriendo());
}

// The resident engine runs each pass in a child process of its own, with the engine's command
// line. Removal while a pass runs stops the pass with its engine, counts one engine, and finds
// the lock gone. The pass is held mid-pass by a Last.fm that takes its request and never answers.
TEST_F(Instalacion, RemovalDuringAPassStopsThePassWithItsEngineAndCountsOneEngine) {
    const int escucha = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(escucha, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    ASSERT_EQ(bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir), 0);
    ASSERT_EQ(listen(escucha, 4), 0);
    ASSERT_EQ(getsockname(escucha, reinterpret_cast<sockaddr*>(&dir), &largo), 0);
    prueba::escribir(datos() / "servicios.json", R"({"lastfm": "http://127.0.0.1:)" +
                                                     std::to_string(ntohs(dir.sin_port)) + "\"}");
    prueba::escribir(datos() / "config.json",
                     R"({"modo": "rotacion_interrumpida", "usuario": "muestra"})");

    const fs::path programa = copiar("pasada en curso", true);
    sin_systemctl();
    ASSERT_TRUE(residentes::lanzar(programa.parent_path() / "FondaliaMotor", {}));
    // (The time-outs below only keep a broken build from hanging the suite.)
    pollfd p{escucha, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60'000), 1) << "the engine's first pass never asked Last.fm";
    const int pasada = accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(pasada, 0);
    EXPECT_TRUE(candado::hay_uno_corriendo());

    auto r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(log(), Contains("motor detenido (1 proceso/s)"));
    EXPECT_FALSE(candado::hay_uno_corriendo());
    // The pass's end closes its connection: past its request, the end of the stream.
    char bufer[4096];
    ssize_t n = 0;
    do {
        p = {pasada, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 60'000), 1) << "the pass outlived its engine";
        n = read(pasada, bufer, sizeof bufer);
    } while (n > 0);
    EXPECT_EQ(n, 0);
    EXPECT_THAT(log(), Contains("servicio en marcha, cada 120 segundos"));
    close(pasada);
    close(escucha);
}

TEST_F(Instalacion, APassOfTheTimerWithoutASessionChangesNothing) {
    const fs::path programa = copiar("a", false);
    poner("FONDALIA_TAREA", "1");
    auto r = proceso::ejecutar({programa.string(), "--una-vez"}, 60);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(log(),
              std::vector<std::string>{
                  "no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY), no toco nada"});
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
}

}  // namespace
