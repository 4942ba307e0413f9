// The resident loop on Linux, where each pass runs in a child process of the loop's: every way a
// pass can fail is a log entry and the loop goes on, the resident lock stays with the loop's
// process alone, and what either side had buffered is written once. The loop is driven with a
// step of 0 seconds and ended by its callback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "desktop/candado.hpp"
#include "engine/servicio.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "support/mensajes_del_log.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

using Servicio = prueba::ConDatos;

// A pass that crashes, without a core file and past any handler a tool (a sanitizer) has set.
[[noreturn]] void caer(int senal) {
    const rlimit nada{0, 0};
    setrlimit(RLIMIT_CORE, &nada);
    signal(senal, SIG_DFL);
    raise(senal);
    _exit(99);
}

TEST_F(Servicio, EveryWayAPassCanFailIsLoggedAndTheLoopGoesOn) {
    struct Caso {
        std::function<void()> pasada;
        std::string entrada;
    };
    const std::vector<Caso> casos = {
        {[] { caer(SIGSEGV); }, "error en la pasada: la pasada termino por la senal 11 (SIGSEGV)"},
        {[] { caer(SIGABRT); }, "error en la pasada: la pasada termino por la senal 6 (SIGABRT)"},
        {[] { registro::registrar("pasada buena"); }, "pasada buena"},
        {[] { throw std::runtime_error("Last.fm no contesta: GET /2.0/?api_key=0123abcd&user=x"); },
         "error en la pasada: Last.fm no contesta: GET /2.0/?api_key=(oculta)&user=x"},
        {[] { throw 42; }, "error en la pasada: excepcion de tipo desconocido"},
        {[] { _exit(3); }, "error en la pasada: la pasada termino con el estado 3"},
        {[] { registro::registrar("pasada buena"); }, "pasada buena"},
    };
    // The loop's own count, which each pass's process receives as a copy.
    std::size_t siguiente = 0;
    servicio::correr(
        0, [&] { casos.at(siguiente).pasada(); },
        [&](int n) {
            EXPECT_EQ(n, static_cast<int>(siguiente) + 1);
            return ++siguiente < casos.size();
        });

    std::vector<std::string> esperado{"servicio en marcha, cada 0 segundos"};
    for (const auto& c : casos) esperado.push_back(c.entrada);
    EXPECT_EQ(prueba::mensajes_del_log(rutas::LOG()), esperado);
}

TEST_F(Servicio, TheLockStaysWithTheLoopsProcessThroughPassesThatEndOrCrash) {
    const char* antes = std::getenv("XDG_RUNTIME_DIR");
    const std::string guardado = antes ? antes : "";
    const fs::path run = tmp.ruta() / "run";
    fs::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const fs::path archivo = run / "Fondalia.Servicio.lock";
    ASSERT_TRUE(candado::reservar());

    std::size_t siguiente = 0;
    servicio::correr(
        0,
        [&] {
            // In the pass's process: the lock is held, and not through a descriptor of its own,
            // so it would go with the loop's process even while a pass still runs.
            if (!candado::hay_uno_corriendo()) throw std::runtime_error("nadie tiene el candado");
            for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
                std::error_code ec;
                if (fs::read_symlink(fd.path(), ec) == archivo)
                    throw std::runtime_error("la pasada tiene una copia del candado");
            }
            if (siguiente == 1) caer(SIGSEGV);
        },
        [&](int n) {
            EXPECT_TRUE(candado::hay_uno_corriendo()) << "after pass " << n;
            return ++siguiente < 3;
        });

    EXPECT_EQ(prueba::mensajes_del_log(rutas::LOG()),
              (std::vector<std::string>{
                  "servicio en marcha, cada 0 segundos",
                  "error en la pasada: la pasada termino por la senal 11 (SIGSEGV)"}));
    EXPECT_TRUE(candado::hay_uno_corriendo());
    if (antes)
        setenv("XDG_RUNTIME_DIR", guardado.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// An engine stopped by force (as removal stops it) takes its running pass with it, as it would
// if the pass ran inside it. The engine is a child of this test, and this test adopts the pass
// once it is orphaned, so both ends are waited for.
TEST_F(Servicio, APassNeverOutlivesItsEngine) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t motor = fork();
    ASSERT_GE(motor, 0);
    if (motor == 0) {
        close(tubo[0]);
        servicio::correr(
            0,
            [&] {
                const pid_t yo = getpid();
                if (write(tubo[1], &yo, sizeof yo) != sizeof yo) _exit(1);
                alarm(60);  // a pass left behind ends by this signal instead, and the test fails
                pause();
            },
            [](int) { return false; });
        _exit(0);
    }
    close(tubo[1]);
    pid_t pasada = 0;
    ASSERT_EQ(read(tubo[0], &pasada, sizeof pasada), static_cast<ssize_t>(sizeof pasada));
    close(tubo[0]);

    kill(motor, SIGKILL);
    int estado = 0;
    ASSERT_EQ(waitpid(motor, &estado, 0), motor);
    ASSERT_EQ(waitpid(pasada, &estado, 0), pasada) << "the pass was not left to this test";
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(Servicio, WhatTheLoopAndItsPassesHadBufferedIsWrittenOnce) {
    const fs::path salida = tmp.ruta() / "salida.txt";
    FILE* f = std::fopen(salida.c_str(), "w");
    ASSERT_NE(f, nullptr);
    static char bufer[1 << 16];
    std::setvbuf(f, bufer, _IOFBF, sizeof bufer);
    std::fputs("del bucle\n", f);  // still buffered when the first pass starts
    servicio::correr(
        0, [&] { std::fputs("de la pasada\n", f); }, [](int n) { return n < 2; });
    std::fclose(f);
    EXPECT_EQ(prueba::leer(salida), "del bucle\nde la pasada\nde la pasada\n");
}

}  // namespace
