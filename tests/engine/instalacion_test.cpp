// Installing and removing the engine on Linux, for real: the built executables run in a private
// home whose folders come from the XDG variables, in a graphical session of their own (an Xvfb
// display), with a recording stand-in for `systemctl` on PATH (or none at all, for systems without
// a user systemd: no test depends on the machine having one or not).
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "desktop/candado.hpp"
#include "desktop/linux/proceso.hpp"
#include "desktop/residentes.hpp"
#include "engine/instalacion.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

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
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE"}) quitar(v);
        if (!prueba::PantallaVirtual::hay_xvfb()) GTEST_SKIP() << "Xvfb no esta instalado";
        pantalla = std::make_unique<prueba::PantallaVirtual>("640x480x24", true);
        ASSERT_TRUE(pantalla->activa());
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
        for (const fs::path& candado : {raiz / "run" / "Fondalia.Servicio.lock",
                                        datos() / "candado" / "Fondalia.Servicio.lock"}) {
            const std::string pid = prueba::leer(candado);
            std::error_code ec;
            const fs::path exe =
                fs::read_symlink("/proc/" + pid.substr(0, pid.find('\n')) + "/exe", ec);
            if (!ec && exe.string().rfind(tmp.ruta().string(), 0) == 0)
                kill(std::stoi(pid), SIGKILL);
        }
        pantalla.reset();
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
    // The other programs a pass may run stay reachable through links.
    void sin_systemctl() {
        fs::remove(herramientas / "systemctl");
        for (const char* p : {"gsettings", "dbus-run-session", "feh", "xrandr", "sh", "Xvfb"}) {
            const fs::path real = fs::path("/usr/bin") / p;
            std::error_code ec;
            if (fs::exists(real, ec)) fs::create_symlink(real, herramientas / p, ec);
        }
        poner("PATH", herramientas);
    }

    // A shell outside any graphical session (ssh, su, a console).
    void sin_sesion() {
        pantalla.reset();
        quitar("DISPLAY");
    }

    // Waits up to `segundos` for `hecho`.
    static bool esperar(const std::function<bool()>& hecho, int segundos = 20) {
        for (int i = 0; i < segundos * 50; ++i) {
            if (hecho()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return hecho();
    }

    // The number in the resident lock's file.
    pid_t dueno_del_candado() const {
        const std::string t = prueba::leer(raiz / "run" / "Fondalia.Servicio.lock");
        return t.empty() ? 0 : static_cast<pid_t>(std::stol(t));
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
    std::unique_ptr<prueba::PantallaVirtual> pantalla;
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
    EXPECT_THAT(llamadas(), HasSubstr("--user daemon-reload\n--user enable --now fondalia.timer\n"
                                      "--user restart fondalia-escucha.service\n"));
    // The pass's service, the timer, and the players' listener that the timer brings up.
    EXPECT_EQ(std::distance(fs::directory_iterator(unidades()), fs::directory_iterator()), 3);
    EXPECT_THAT(prueba::leer(unidades() / "fondalia.timer"),
                HasSubstr("Wants=fondalia-escucha.service\n"));
    EXPECT_THAT(prueba::leer(unidades() / "fondalia-escucha.service"), HasSubstr(" --escuchar\n"));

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
    sin_sesion();
    poner("FONDALIA_TAREA", "1");
    auto r = proceso::ejecutar({programa.string(), "--una-vez"}, 60);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(log(),
              std::vector<std::string>{
                  "no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY), no toco nada"});
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
}

// An engine belongs to the graphical session it was started in: a second one in the same session
// gives way, the engine ends when its display does, and after a log-out and a new log-in the new
// session's engine takes over from one whose session is gone. Real Xvfb displays come and go.
TEST_F(Instalacion, AnEngineEndsWithItsSessionAndANewSessionsEngineTakesOver) {
    const fs::path programa = copiar("sesiones", true);
    const fs::path motor = programa.parent_path() / "FondaliaMotor";
    sin_systemctl();

    // Its display ends: the engine ends before its next pass, and says why.
    ASSERT_TRUE(residentes::lanzar(motor, {"--paso", "1"}));
    ASSERT_TRUE(esperar([] { return candado::hay_uno_corriendo(); }));
    EXPECT_EQ(proceso::ejecutar({motor.string()}, 60).estado, 0);
    EXPECT_THAT(log(), Contains("ya habia un servicio corriendo, este se cierra"));
    const std::string primera = pantalla->display();
    pantalla.reset();
    EXPECT_TRUE(esperar([] { return !candado::hay_uno_corriendo(); }));
    EXPECT_THAT(log(),
                Contains("el motor se cierra: la pantalla DISPLAY=" + primera + " ya no responde"));

    // An engine asleep between passes when its session ends (a two-minute step) is taken over
    // by the next session's engine at once. (The ended engine's file goes, so that the number
    // read below is the new engine's.)
    fs::remove(raiz / "run" / "Fondalia.Servicio.lock");
    pantalla = std::make_unique<prueba::PantallaVirtual>("640x480x24", true);
    ASSERT_TRUE(pantalla->activa());
    ASSERT_TRUE(residentes::lanzar(motor, {}));
    ASSERT_TRUE(esperar([&] { return dueno_del_candado() != 0; }));
    const pid_t viejo = dueno_del_candado();
    // Log-out and a new log-in: another display (opened first, so that it gets another number).
    auto vieja = std::move(pantalla);
    pantalla = std::make_unique<prueba::PantallaVirtual>("640x480x24", true);
    ASSERT_TRUE(pantalla->activa());
    vieja.reset();
    setenv("DISPLAY", pantalla->display().c_str(), 1);
    ASSERT_TRUE(residentes::lanzar(motor, {}));
    EXPECT_TRUE(esperar([&] { return dueno_del_candado() != viejo && dueno_del_candado() != 0; }));
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_TRUE(esperar([&] { return kill(viejo, 0) != 0; })) << "the old engine still runs";
    EXPECT_THAT(log(), Contains(::testing::StartsWith("el motor anterior (proceso " +
                                                      std::to_string(viejo) +
                                                      ") quedo sin sesion grafica (la pantalla")));
    auto r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(log(), Contains("motor detenido (1 proceso/s)"));
}

// GNOME without a session bus: gsettings would exit 0 and keep nothing. The pass finds out first,
// says so and leaves the state as it was; inside a session bus (dbus-run-session) the same pass
// sets the wallpaper, which gsettings then reads back. The real gsettings and dbus-run-session.
TEST_F(Instalacion, AGnomePassWithoutABusSetsNothingAndSaysSo) {
    if (proceso::ejecutar({"sh", "-c", "command -v gsettings && command -v dbus-run-session"})
            .estado != 0)
        GTEST_SKIP() << "gsettings o dbus-run-session no estan instalados";
    const fs::path programa = copiar("gnome", false);
    const fs::path curado = raiz / "Pictures" / "Fondalia" / "curados" / "uno.jpg";
    prueba::escribir(curado, "jpg");
    poner("XDG_CURRENT_DESKTOP", "GNOME");
    auto r = proceso::ejecutar({programa.string(), "--una-vez"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(log(), Contains("no hay bus de sesion (DBUS_SESSION_BUS_ADDRESS) para GNOME, no "
                                "toco nada"));
    EXPECT_THAT(log(), ::testing::Not(Contains(::testing::StartsWith("rotacion ->"))));
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));

    r = proceso::ejecutar({"dbus-run-session", "--", programa.string(), "--una-vez"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(log().back(), "rotacion -> uno.jpg");
    EXPECT_TRUE(fs::exists(datos() / "estado_now_playing.json"));
    r = proceso::ejecutar({"gsettings", "get", "org.gnome.desktop.background", "picture-uri"});
    EXPECT_THAT(r.salida, HasSubstr("curados/uno.jpg'"));
}

// With a user systemd the schedule is installed; installing again from a shell without a user bus
// (ssh, su) installs the resident engine and removes the schedule's files, which it sees without
// a bus. A pass that finds both ways installed says so, once.
TEST_F(Instalacion, EachWayOfInstallingRemovesTheOtherAndAPassFindingBothSaysSoOnce) {
    const fs::path programa = copiar("dos maneras", true);
    ASSERT_EQ(proceso::ejecutar({programa.string(), "--instalar"}, 60).estado, 0);
    ASSERT_TRUE(fs::exists(unidades() / "fondalia.timer"));
    fs::create_directories(unidades() / "timers.target.wants");
    fs::create_symlink(unidades() / "fondalia.timer",
                       unidades() / "timers.target.wants" / "fondalia.timer");

    sin_systemctl();
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    ASSERT_EQ(r.estado, 0) << r.error;
    EXPECT_FALSE(fs::exists(unidades() / "fondalia.timer"));
    EXPECT_FALSE(fs::exists(unidades() / "fondalia.service"));
    EXPECT_FALSE(fs::exists(unidades() / "fondalia-escucha.service"));
    EXPECT_FALSE(
        fs::exists(fs::symlink_status(unidades() / "timers.target.wants" / "fondalia.timer")));
    EXPECT_THAT(log(), Contains("quite la tarea programada de una instalacion anterior"));
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_TRUE(fs::exists(autostart() / "fondalia-motor.desktop"));

    // Both installed (the units put back by hand): each pass sees it, the log says it once.
    prueba::escribir(unidades() / "fondalia.timer", "[Timer]\n");
    prueba::escribir(unidades() / "fondalia.service",
                     "[Service]\nExecStart=\"" + programa.string() + "\" --una-vez\n");
    const std::string aviso =
        "el motor esta instalado de las dos maneras (tarea programada y motor residente): cada "
        "pasada se hace dos veces; instalar de nuevo deja una";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(proceso::ejecutar({programa.string(), "--una-vez"}, 60).estado, 0);
    const auto mensajes = log();
    EXPECT_EQ(std::count(mensajes.begin(), mensajes.end(), aviso), 1);

    // The scheduled way takes the resident engine and its entry away.
    fs::remove(herramientas / "sh");
    prueba::escribir(herramientas / "systemctl", SYSTEMCTL);
    fs::permissions(herramientas / "systemctl", fs::perms::owner_all);
    poner("PATH", herramientas.string() + ":/usr/bin:/bin");
    r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    ASSERT_EQ(r.estado, 0) << r.error;
    EXPECT_FALSE(candado::hay_uno_corriendo());
    EXPECT_FALSE(fs::exists(autostart() / "fondalia-motor.desktop"));
    EXPECT_TRUE(fs::exists(unidades() / "fondalia.timer"));
}

// From a shell without a graphical session, with a curated picture that would be shown: both ways
// install, show nothing, start no engine, say that the first pass waits for the session, and
// exit 0.
TEST_F(Instalacion, InstallingWithoutASessionInstallsAndLeavesTheFirstPassToTheSession) {
    prueba::escribir(raiz / "Pictures" / "Fondalia" / "curados" / "uno.jpg", "jpg");
    const fs::path programa = copiar("sin sesion", true);
    sin_sesion();
    const std::string espera =
        "instalado sin sesion grafica (no encontre la sesion grafica (ni DISPLAY ni "
        "WAYLAND_DISPLAY)): la primera pasada espera a la sesion";
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(log().back(), espera);
    EXPECT_TRUE(fs::exists(unidades() / "fondalia.timer"));
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));

    fs::remove(datos() / "now_playing.log");
    sin_systemctl();
    r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(log().back(), espera);
    EXPECT_TRUE(fs::exists(autostart() / "fondalia-motor.desktop"));
    EXPECT_FALSE(candado::hay_uno_corriendo());
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
}

// Without a runtime folder the lock lives in the data folder's owner-only "candado", where nobody
// else can plant it; an engine that cannot start makes the install fail with nothing left
// installed.
TEST_F(Instalacion, WithoutARuntimeFolderTheLockIsPrivateAndAFailedStartLeavesNothing) {
    const fs::path programa = copiar("sin runtime", true);
    sin_systemctl();
    quitar("XDG_RUNTIME_DIR");
    rutas::fijar(rutas::en_carpeta(datos(), raiz / "Pictures"));  // where this process looks
    auto r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    ASSERT_EQ(r.estado, 0) << r.error;
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_TRUE(fs::exists(datos() / "candado" / "Fondalia.Servicio.lock"));
    EXPECT_EQ(fs::status(datos() / "candado").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_EQ(proceso::ejecutar({programa.string(), "--desinstalar"}, 60).estado, 0);
    EXPECT_FALSE(candado::hay_uno_corriendo());

    fs::permissions(programa.parent_path() / "FondaliaMotor", fs::perms::owner_read);
    r = proceso::ejecutar({programa.string(), "--instalar"}, 60);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.error, "No pude poner en marcha el motor.\n");
    EXPECT_FALSE(fs::exists(autostart() / "fondalia-motor.desktop"));
    EXPECT_FALSE(candado::hay_uno_corriendo());
}

// A start-up entry that cannot be deleted would bring the engine back at the next log-in: the
// removal says so in the log and fails. (A folder in the entry's place stands for a read-only
// autostart folder, which would not stop root.)
TEST_F(Instalacion, ARemovalThatCannotDeleteTheStartupEntryFails) {
    const fs::path programa = copiar("autostart", true);
    sin_systemctl();
    ASSERT_EQ(proceso::ejecutar({programa.string(), "--instalar"}, 60).estado, 0);
    fs::remove(autostart() / "fondalia-motor.desktop");
    prueba::escribir(autostart() / "fondalia-motor.desktop" / "dentro", "");
    auto r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 1);
    const std::string error = "no pude borrar la entrada de inicio del motor (" +
                              autostart().string() + "): volvera al iniciar sesion";
    EXPECT_EQ(r.error, error + "\n");
    EXPECT_EQ(log().back(), error);
    EXPECT_THAT(log(), Contains("motor detenido (1 proceso/s)"));
    EXPECT_FALSE(candado::hay_uno_corriendo());
}

// Removal counts and stops only the engines of its own data folder: another installation's engine
// (here, another data folder and runtime folder, as a test running beside this one has) goes on.
TEST_F(Instalacion, RemovalStopsOnlyTheEnginesOfItsDataFolder) {
    const fs::path programa = copiar("propio", true);
    const fs::path ajeno = copiar("ajeno", true);
    sin_systemctl();
    ASSERT_EQ(proceso::ejecutar({programa.string(), "--instalar"}, 60).estado, 0);
    ASSERT_TRUE(candado::hay_uno_corriendo());

    const fs::path otra = tmp.ruta() / "otra casa";
    fs::create_directories(otra / "run");
    fs::permissions(otra / "run", fs::perms::owner_all);
    const std::vector<std::string> otro_entorno = {"env",
                                                   "XDG_DATA_HOME=" + (otra / "datos").string(),
                                                   "XDG_RUNTIME_DIR=" + (otra / "run").string(),
                                                   "XDG_CONFIG_HOME=" + (otra / "config").string()};
    std::vector<std::string> lanzar = otro_entorno;
    lanzar.push_back((ajeno.parent_path() / "FondaliaMotor").string());
    ASSERT_TRUE(residentes::lanzar("/usr/bin/env",
                                   std::vector<std::string>(lanzar.begin() + 1, lanzar.end())));
    const fs::path su_candado = otra / "run" / "Fondalia.Servicio.lock";
    ASSERT_TRUE(esperar([&] { return !prueba::leer(su_candado).empty(); }));
    const pid_t suyo = static_cast<pid_t>(std::stol(prueba::leer(su_candado)));

    auto r = proceso::ejecutar({programa.string(), "--desinstalar"}, 60);
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_THAT(log(), Contains("motor detenido (1 proceso/s)"));
    EXPECT_FALSE(candado::hay_uno_corriendo());
    EXPECT_EQ(kill(suyo, 0), 0) << "another data folder's engine was stopped";
    kill(suyo, SIGKILL);
}

}  // namespace
