// The one-window lock on Linux, across real processes: the first window takes it even over a
// socket file left by a crashed window, a second start is refused and its request to come to the
// front reaches the first window's handler, and a start without any folder of its own to lock in
// still opens.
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

#include "desktop/instancia.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(en_otro_proceso([] { return instancia::reservar() ? 0 : 1; }), 0);

    ASSERT_TRUE(instancia::reservar());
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
                      if (instancia::reservar()) return 1;
                      return instancia::traer_al_frente() ? 0 : 2;
                  }),
                  0);
    std::unique_lock<std::mutex> l(m);
    EXPECT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return pedidos == 2; }))
        << pedidos << " pedidos";
}

TEST(Instancia, UnaCarpetaAjenaNoSeUsa) {
    // A runtime folder that others may enter is not trusted; the private /tmp folder is used.
    prueba::CarpetaTemporal tmp;
    fs::permissions(tmp.ruta(), fs::perms::all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", tmp.ruta().c_str(), 1);
    EXPECT_EQ(en_otro_proceso([] { return instancia::reservar() ? 0 : 1; }), 0);
    EXPECT_FALSE(fs::exists(tmp.ruta() / "Fondalia_unica.lock"));
    struct stat st {};
    const fs::path privada = "/tmp/fondalia-" + std::to_string(::geteuid());
    ASSERT_EQ(::stat(privada.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
