// The engine as the listener of this computer's players: a player's track change on a private
// session bus becomes a pass with that track, run apart and under the pass lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/escucha_aparte.hpp"
#include "engine/escucha_interna.hpp"
#include "engine/now_playing.hpp"
#include "engine/servicio.hpp"
#include "foundation/archivos.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "motor_prueba.hpp"
#include "support/reproductor_falso.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

class EscuchaDelMotor : public prueba::ConMotor {
  protected:
    void SetUp() override {
        ConMotor::SetUp();
        prueba::arrancar_bus();
        // The passes run in child processes: what they do is told by the log they share.
        auto p = now_playing::piezas();
        p.sonando = [](const Config&) -> std::optional<now_playing::Actual> {
            registro::registrar("prueba: pregunto al servicio");
            return std::nullopt;
        };
        p.interrumpir = [](const Config&, const now_playing::Actual& a, bool) {
            registro::registrar("prueba: interrumpo con " + a.artista + " - " + a.tema);
        };
        now_playing::usar_piezas(p);
    }
    void TearDown() override {
        prueba::parar_bus();
        if (hijo_ > 0) waitpid(hijo_, nullptr, 0);
        ConMotor::TearDown();
    }

    // The listener in a child process of its own (it forks its passes, so it must be alone).
    void escuchar() {
        hijo_ = fork();
        ASSERT_GE(hijo_, 0);
        if (hijo_ == 0) _exit(now_playing::escuchar());
    }

    // Waits up to 10 seconds for a log line holding `trozo`.
    bool esperar_en_el_log(const std::string& trozo) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limite) {
            for (const auto& linea : log())
                if (linea.find(trozo) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The player plays Kino, then changes track while a pass in flight holds the lock: the
    // listener's pass for the new track waits for it, then runs.
    void un_cambio_espera_a_la_pasada_en_curso() {
        prueba::ReproductorFalso uno("uno", {"Kino", "Gruppa krovi", "Zvezda"});
        ASSERT_TRUE(esperar_en_el_log("prueba: interrumpo con Kino - Zvezda"));
        {
            const archivos::Exclusivo turno(now_playing::PASADA());
            uno.poner({"Stereolab", "Dots and Loops", "Miss Modular"});
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            for (const auto& linea : log())
                EXPECT_THAT(linea, ::testing::Not(HasSubstr("Stereolab")))
                    << "a listener's pass ran while another held the lock";
        }
        ASSERT_TRUE(esperar_en_el_log("prueba: interrumpo con Stereolab - Miss Modular"));
    }

    pid_t hijo_ = -1;
};

TEST_F(EscuchaDelMotor, ATrackChangeIsAPassWithThePlayersTrackAndNothingPlayingTheOrdinaryPass) {
    prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion_interrumpida"})");
    escuchar();
    ASSERT_TRUE(esperar_en_el_log("prueba: pregunto al servicio"))
        << "nothing plays at the start: the ordinary pass";
    un_cambio_espera_a_la_pasada_en_curso();
    if (HasFatalFailure()) return;
    prueba::parar_bus();
    int estado = -1;
    ASSERT_EQ(waitpid(hijo_, &estado, 0), hijo_);
    hijo_ = -1;
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_THAT(log(), Contains("escucha: atenta a los reproductores del equipo"));
    EXPECT_THAT(log(),
                Contains("escucha: termina (el bus se cerro), las pasadas de siempre siguen"));
}

TEST_F(EscuchaDelMotor, WithoutTheInterruptionATrackChangeChangesNothing) {
    prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion"})");
    escuchar();
    prueba::ReproductorFalso uno("uno", {"Kino", "Gruppa krovi", "Zvezda"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    prueba::parar_bus();
    waitpid(hijo_, nullptr, 0);
    hijo_ = -1;
    for (const auto& linea : log()) EXPECT_THAT(linea, ::testing::Not(HasSubstr("prueba:")));
}

TEST_F(EscuchaDelMotor, WithThisComputersPlayerAsTheSourceThePassAsksThePlayer) {
    const Config cfg = {{"servicio", "sistema"}, {"usuario", ""}};
    EXPECT_EQ(now_playing::sonando(cfg), std::nullopt);
    prueba::ReproductorFalso uno("uno", {" Kino ", "Gruppa krovi", "Zvezda"});
    EXPECT_EQ(now_playing::sonando(cfg), (now_playing::Actual{"Kino", "Gruppa krovi", "Zvezda"}));
    uno.pausar();
    EXPECT_EQ(now_playing::sonando(cfg), std::nullopt);
    prueba::parar_bus();
    EXPECT_THROW(now_playing::sonando(cfg), std::runtime_error)
        << "no bus: as a service that fails";
}

// The resident engine where no service manager runs the listener: its loop listens between its
// own passes, and goes on with them alone, saying so once, when the bus goes.
TEST_F(EscuchaDelMotor, TheResidentLoopListensBetweenItsPassesAndGoesOnAloneWhenTheBusGoes) {
    prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion_interrumpida"})");
    const fs::path fin = tmp.ruta() / "fin";
    hijo_ = fork();
    ASSERT_GE(hijo_, 0);
    if (hijo_ == 0) {
        // A long step, so that anything the player changes is seen through the listener only.
        servicio::correr(
            4, [] { registro::registrar("prueba: pasada del motor"); }, nullptr,
            [&] { return !fs::exists(fin); }, now_playing::pasada_del_reproductor);
        _exit(0);
    }
    ASSERT_TRUE(esperar_en_el_log("prueba: pasada del motor"));
    un_cambio_espera_a_la_pasada_en_curso();
    if (HasFatalFailure()) return;
    prueba::parar_bus();
    ASSERT_TRUE(
        esperar_en_el_log("escucha: termina (el bus se cerro), las pasadas de siempre siguen"));
    const auto cuantas = [&] {
        std::size_t n = 0;
        for (const auto& linea : log()) n += linea == "prueba: pasada del motor";
        return n;
    };
    const std::size_t antes = cuantas();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (cuantas() == antes && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(cuantas(), antes) << "the loop's own passes stopped with the listener";
    prueba::escribir(fin, "");
    int estado = -1;
    ASSERT_EQ(waitpid(hijo_, &estado, 0), hijo_);
    hijo_ = -1;
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    const auto l = log();
    EXPECT_EQ(std::count(l.begin(), l.end(),
                         "escucha: termina (el bus se cerro), las pasadas de siempre siguen"),
              1);
    EXPECT_THAT(l, ::testing::Not(Contains(HasSubstr("error en la pasada"))));
}

// The small listener hands each step to the main executable: "--una-vez" with the track in its
// environment (null when nothing plays), one program at a time, and a failed one is logged.
TEST_F(EscuchaDelMotor, TheSmallListenerRunsEachStepAsAProgramWithTheTrackInItsEnvironment) {
    const fs::path recibido = tmp.ruta() / "recibido";
    const fs::path programa = tmp.ruta() / "fondalia";
    // A stand-in for the main executable: notes what it was given; the track "Falla" fails.
    prueba::escribir(programa, "#!/bin/sh\nprintf '%s %s\\n' \"$1\" \"$" +
                                   std::string(now_playing::DEL_REPRODUCTOR) + "\" >> '" +
                                   recibido.string() + "'\ncase \"$" +
                                   now_playing::DEL_REPRODUCTOR + "\" in *Falla*) exit 3;; esac\n");
    fs::permissions(programa, fs::perms::owner_all);
    hijo_ = fork();
    ASSERT_GE(hijo_, 0);
    if (hijo_ == 0) _exit(now_playing::escuchar_aparte(programa));

    const auto recibidos = [&] {
        std::vector<std::string> r;
        std::ifstream f(recibido);
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    };
    const auto esperar_recibidos = [&](std::size_t n) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recibidos().size() < n && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return recibidos().size() >= n;
    };
    ASSERT_TRUE(esperar_recibidos(1));
    {
        prueba::ReproductorFalso uno("uno", {"Kino", "Gruppa \"krovi\"", "Zvezda"});
        ASSERT_TRUE(esperar_recibidos(2));
        uno.poner({"Falla", "Disco", "Tema"});
        ASSERT_TRUE(esperar_en_el_log("error en la pasada: la pasada termino con el estado 3"));
    }
    ASSERT_TRUE(esperar_recibidos(4)) << "the player's end is a step of nothing playing";
    prueba::parar_bus();
    int estado = -1;
    ASSERT_EQ(waitpid(hijo_, &estado, 0), hijo_);
    hijo_ = -1;
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    const auto r = recibidos();
    EXPECT_EQ(r[0], "--una-vez null");
    EXPECT_EQ(now_playing::tema_de_texto(r[1].substr(std::string("--una-vez ").size())),
              (now_playing::Actual{"Kino", "Gruppa \"krovi\"", "Zvezda"}));
    EXPECT_EQ(r[3], "--una-vez null");
    EXPECT_THAT(log(), Contains("escucha: atenta a los reproductores del equipo"));
}

// The pass a small listener starts takes the step it was handed, not the ordinary pass; what it
// cannot read is an error, not a pass for some other track.
TEST_F(EscuchaDelMotor, APassHandedATrackTakesTheListenersStep) {
    prueba::escribir(rutas::CONFIG(), R"({"modo": "rotacion_interrumpida"})");
    struct Caso {
        std::string encargo;
        int estado;
        std::string linea;
    };
    const std::vector<Caso> casos = {
        {now_playing::tema_en_texto(now_playing::Actual{"Kino", "Gruppa krovi", "Zvezda", ""}), 0,
         "prueba: interrumpo con Kino - Zvezda"},
        {"null", 0, "prueba: pregunto al servicio"},
        {R"({"artista": "Kino"})", 1, "el tema del oyente no se entiende: falta album"},
        {"{no", 1, "el tema del oyente no se entiende"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.encargo);
        const std::size_t antes = log().size();
        ::setenv(now_playing::DEL_REPRODUCTOR, c.encargo.c_str(), 1);
        EXPECT_EQ(now_playing::main({"--una-vez"}), c.estado);
        ::unsetenv(now_playing::DEL_REPRODUCTOR);
        const auto l = log();
        ASSERT_GT(l.size(), antes);
        EXPECT_THAT(
            std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(antes), l.end()),
            Contains(HasSubstr(c.linea)));
    }
}

TEST_F(EscuchaDelMotor, WithoutABusListeningEndsAtOnceWithItsReason) {
    prueba::parar_bus();
    EXPECT_EQ(now_playing::escuchar(), 1);
    const auto l = log();
    ASSERT_FALSE(l.empty());
    EXPECT_THAT(l.back(), HasSubstr("escucha: termina (no hay bus de sesion"));

    // The resident loop says it once and goes on with its own passes.
    servicio::correr(
        0, [] { registro::registrar("prueba: pasada del motor"); }, [](int n) { return n < 3; }, {},
        now_playing::pasada_del_reproductor);
    auto despues = log();
    despues.erase(despues.begin(), despues.begin() + static_cast<std::ptrdiff_t>(l.size()));
    ASSERT_EQ(despues.size(), 5u);
    EXPECT_EQ(despues[0], "servicio en marcha, cada 0 segundos");
    EXPECT_THAT(despues[1], HasSubstr("escucha: termina (no hay bus de sesion"));
    EXPECT_THAT(despues[1], HasSubstr("), las pasadas de siempre siguen"));
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(despues[i], "prueba: pasada del motor");
}

}  // namespace
