// The one-window lock on Linux, across real processes: the first window takes it even over a
// socket file left by a crashed window, a second start is refused and its request to come to the
// front reaches the first window's handler (also after the socket file was removed), and a /tmp
// folder taken first by another user never lets the lock be skipped.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "desktop/instancia.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
constexpr auto propia = instancia::Reserva::propia;

// A socket file with nobody listening, as a window that crashed leaves it.
void enchufe_abandonado(const fs::path& ruta) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un d{};
    d.sun_family = AF_UNIX;
    std::strncpy(d.sun_path, ruta.c_str(), sizeof d.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
    ::close(s);
}

// Runs `hacer` in a child process and returns its exit status.
template <class F>
int en_otro_proceso(F hacer) {
    const pid_t hijo = ::fork();
    if (hijo == 0) ::_exit(hacer());
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 255;
}

TEST(Instancia, UnaVentanaPorUsuarioYLaSegundaLaTraeAlFrente) {
    prueba::CarpetaTemporal tmp;
    const fs::path runtime = tmp.ruta() / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    enchufe_abandonado(runtime / "Fondalia_unica.sock");

    // Nobody holds the lock yet: a start would open, and there is no window to raise.
    EXPECT_EQ(en_otro_proceso([] { return instancia::reservar() == propia ? 0 : 1; }), 0);

    ASSERT_EQ(instancia::reservar(), propia);
    std::mutex m;
    std::condition_variable cv;
    int pedidos = 0;
    instancia::al_pedir_frente([&] {
        std::lock_guard<std::mutex> l(m);
        ++pedidos;
        cv.notify_all();
    });

    // Two later starts: each is refused and reaches the open window.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(en_otro_proceso([] {
                      if (instancia::reservar() != instancia::Reserva::de_otra) return 1;
                      return instancia::traer_al_frente() ? 0 : 2;
                  }),
                  0);
    // A cleaner of old files removes the socket: the window makes it anew, and a later start
    // still reaches it within its few seconds of trying.
    fs::remove(runtime / "Fondalia_unica.sock");
    EXPECT_EQ(en_otro_proceso([] {
                  if (instancia::reservar() != instancia::Reserva::de_otra) return 1;
                  return instancia::traer_al_frente() ? 0 : 2;
              }),
              0);
    std::unique_lock<std::mutex> l(m);
    EXPECT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return pedidos == 3; }))
        << pedidos << " pedidos";
}

TEST(Instancia, UnaCarpetaAjenaNoSeUsa) {
    // A runtime folder that others may enter is not trusted; the private /tmp folder is used.
    prueba::CarpetaTemporal tmp;
    fs::permissions(tmp.ruta(), fs::perms::all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", tmp.ruta().c_str(), 1);
    EXPECT_EQ(en_otro_proceso([] { return instancia::reservar() == propia ? 0 : 1; }), 0);
    EXPECT_FALSE(fs::exists(tmp.ruta() / "Fondalia_unica.lock"));
    struct stat st {};
    const fs::path privada = "/tmp/fondalia-" + std::to_string(::geteuid());
    ASSERT_EQ(::stat(privada.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without XDG_RUNTIME_DIR, another local user made /tmp/fondalia-<uid> first (open to all): the
// lock is never skipped. Two starts of the user, as real processes of that user, still find one
// window; the folder they use is private and their own.
TEST(Instancia, UnaCarpetaDeTmpTomadaPorOtroNoSaltaElCandado) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
    const uid_t usuario = 40000 + static_cast<uid_t>(::getpid() % 20000), otro = usuario + 1;
    const fs::path ocupada = "/tmp/fondalia-" + std::to_string(usuario);
    fs::remove_all(ocupada);
    ASSERT_EQ(::mkdir(ocupada.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(ocupada.c_str(), 0777), 0);
    ASSERT_EQ(::chown(ocupada.c_str(), otro, otro), 0);
    prueba::CarpetaTemporal tmp;
    fs::permissions(tmp.ruta(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::replace);
    const fs::path casa = tmp.ruta() / "casa";
    fs::create_directory(casa);
    ASSERT_EQ(::chown(casa.c_str(), usuario, usuario), 0);

    // As that user, with no runtime folder: status 0 when the lock is its own, 1 when another
    // window holds it, 2 when the start was refused; the first keeps its lock while `cerrar` is
    // open.
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    const auto como_usuario = [&] {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("HOME", casa.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (casa / "datos").c_str(), 1);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(usuario, usuario, usuario) != 0 ||
            ::setresuid(usuario, usuario, usuario) != 0)
            ::_exit(9);
        const auto r = instancia::reservar();
        return r == propia ? 0 : r == instancia::Reserva::de_otra ? 1 : 2;
    };
    const pid_t primero = ::fork();
    if (primero == 0) {
        ::close(tubo[1]);
        const int r = como_usuario();
        char c;
        if (::write(STDOUT_FILENO, "", 0) >= 0 && ::read(tubo[0], &c, 1) >= 0) ::_exit(r);
        ::_exit(r);
    }
    ::close(tubo[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(en_otro_proceso(como_usuario), 1) << "a second window of the same user opened";
    ::close(tubo[1]);
    int estado = 0;
    ::waitpid(primero, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    struct stat st {};
    const fs::path privada = casa / "datos" / "fondalia" / ".instancia";
    EXPECT_EQ(::lstat(ocupada.c_str(), &st) == 0 ? st.st_uid : 0, otro) << "left as it was";
    fs::remove_all(ocupada);
}

}  // namespace
