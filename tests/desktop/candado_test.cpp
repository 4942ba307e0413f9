// The resident engine's lock on Linux: one holder per user, asking leaves no trace, and a file
// left by a crashed engine blocks nothing. Other holders are real child processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "desktop/candado.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

class Candado : public ::testing::Test {
  protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", tmp.ruta().c_str(), 1); }
    fs::path archivo() const { return tmp.ruta() / "Fondalia.Servicio.lock"; }

    // A child that takes the lock, reports whether it got it through a pipe, then waits to be
    // killed.
    pid_t otro_que_reserva(bool& lo_tuvo) {
        int tubo[2];
        EXPECT_EQ(pipe(tubo), 0);
        pid_t pid = fork();
        if (pid == 0) {
            char si = candado::reservar() ? '1' : '0';
            if (write(tubo[1], &si, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(tubo[1]);
        char si = '?';
        EXPECT_EQ(read(tubo[0], &si, 1), 1);
        close(tubo[0]);
        lo_tuvo = si == '1';
        return pid;
    }
    static void matar(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    prueba::CarpetaTemporal tmp;
};

TEST_F(Candado, AskingNeverCreatesTheLockNorStopsALaterEngine) {
    EXPECT_FALSE(candado::hay_uno_corriendo());
    EXPECT_FALSE(fs::exists(archivo()));
    bool lo_tuvo = false;
    pid_t otro = otro_que_reserva(lo_tuvo);
    EXPECT_TRUE(lo_tuvo);
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_TRUE(candado::hay_uno_corriendo());  // asking twice takes nothing either

    bool segundo = true;
    pid_t otro2 = otro_que_reserva(segundo);
    EXPECT_FALSE(segundo) << "a second engine must find the lock taken";
    matar(otro2);

    matar(otro);  // a crash: the file stays, the lock goes
    EXPECT_TRUE(fs::exists(archivo()));
    EXPECT_FALSE(candado::hay_uno_corriendo());
    pid_t tercero = otro_que_reserva(lo_tuvo);
    EXPECT_TRUE(lo_tuvo) << "a file left by a dead engine must not block a new one";
    matar(tercero);
}

TEST_F(Candado, AStaleFileWithAnotherNumberBlocksNothing) {
    prueba::escribir(archivo(), "99999\n");
    EXPECT_FALSE(candado::hay_uno_corriendo());
    bool lo_tuvo = false;
    pid_t otro = otro_que_reserva(lo_tuvo);
    EXPECT_TRUE(lo_tuvo);
    matar(otro);
}

TEST_F(Candado, ALinkInPlaceOfTheFileIsNotFollowed) {
    const fs::path ajeno = tmp.ruta() / "ajeno";
    prueba::escribir(ajeno, "no tocar");
    fs::create_symlink(ajeno, archivo());
    bool lo_tuvo = false;
    pid_t otro = otro_que_reserva(lo_tuvo);
    matar(otro);
    EXPECT_EQ(prueba::leer(ajeno), "no tocar");
}

// Without a runtime folder the lock lives where only the user can create files: a folder of the
// data folder made owner-only, never the shared temporary folder where another user could plant
// the file first.
TEST_F(Candado, WithoutARuntimeFolderTheLockIsInAnOwnerOnlyFolderOfTheData) {
    unsetenv("XDG_RUNTIME_DIR");
    rutas::fijar(rutas::en_carpeta(tmp.ruta() / "datos", tmp.ruta() / "fotos"));
    const fs::path carpeta = tmp.ruta() / "datos" / "candado";
    fs::create_directories(carpeta);
    fs::permissions(carpeta, fs::perms::all);  // left open by someone: closed again
    bool lo_tuvo = false;
    const pid_t otro = otro_que_reserva(lo_tuvo);
    EXPECT_TRUE(lo_tuvo);
    EXPECT_TRUE(candado::hay_uno_corriendo());
    EXPECT_TRUE(fs::exists(carpeta / "Fondalia.Servicio.lock"));
    EXPECT_EQ(fs::status(carpeta).permissions() & fs::perms::all, fs::perms::owner_all);
    matar(otro);
    EXPECT_FALSE(candado::hay_uno_corriendo());
}

}  // namespace
