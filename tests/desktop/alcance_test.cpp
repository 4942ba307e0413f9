// Whether a session's display and bus still answer, asked of real servers: sockets of this test,
// Xvfb displays that come and go, and a dbus-daemon started and stopped here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "desktop/linux/alcance.hpp"
#include "desktop/linux/proceso.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using sesion::Entorno;
using sesion::Tipo;
using ::testing::HasSubstr;
using ::testing::Optional;

// A listening Unix socket (a path, or an abstract name), closed with the object.
class Enchufe {
  public:
    Enchufe(const std::string& direccion, bool abstracta) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + (abstracta ? 1 : 0), direccion.data(), direccion.size());
        // The one extra byte is the closing zero of a path or the leading zero that marks an
        // abstract name: "bus" counts 4 bytes either way. The length must be exact for abstract
        // names, because every byte counted is part of the name.
        const auto largo =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + direccion.size() + 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), largo), 0) << std::strerror(errno);
        EXPECT_EQ(listen(fd_, 4), 0);
    }
    ~Enchufe() { close(fd_); }

  private:
    int fd_ = -1;
};

TEST(Alcance, ASocketAnswersWhileSomeoneListens) {
    prueba::CarpetaTemporal tmp;
    const std::string ruta = (tmp.ruta() / "bus").string();
    // Abstract names live outside the temporary folder and are shared by the whole network
    // namespace, so the process number keeps two test runs apart.
    const std::string abstracta = "fondalia-prueba-" + std::to_string(getpid());
    {
        // Both listeners close at the end of this block, which is what the checks after it rely
        // on.
        Enchufe uno(ruta, false), dos(abstracta, true);
        EXPECT_TRUE(alcance::escucha(ruta, false));
        EXPECT_TRUE(alcance::escucha(abstracta, true));
        EXPECT_EQ(alcance::bus("unix:path=" + ruta + ",guid=1"), true);
        EXPECT_EQ(alcance::bus("unix:abstract=" + abstracta), true);
        // Values are %-escaped; one answering entry of several is enough.
        EXPECT_EQ(alcance::bus("unix:path=/nada;unix:abstract=fondalia%2dprueba%2d" +
                               std::to_string(getpid())),
                  true);
    }
    // The file of a path socket outlives its listener: nobody answers there any more.
    EXPECT_FALSE(alcance::escucha(ruta, false));
    EXPECT_FALSE(alcance::escucha(abstracta, true));
    EXPECT_EQ(alcance::bus("unix:path=" + ruta), false);
    // The answer has three values: true when someone listens, false when nobody does, and nullopt
    // for an address of a kind that is not tried, such as tcp.
    EXPECT_EQ(alcance::bus("tcp:host=localhost,port=1"), std::nullopt);
}

TEST(Alcance, AnXvfbDisplayAnswersUntilItEnds) {
    // A display on another machine and a name without a number give no verdict, which is different
    // from a display that is known to be gone.
    EXPECT_EQ(alcance::pantalla_x("otra-maquina:0"), std::nullopt);
    EXPECT_EQ(alcance::pantalla_x("sin numero"), std::nullopt);
    if (!prueba::PantallaVirtual::hay_xvfb()) GTEST_SKIP() << "Xvfb no esta instalado";
    // Held by pointer so that reset() can end the server halfway through the test, while the
    // copied display name stays usable.
    auto pantalla = std::make_unique<prueba::PantallaVirtual>("640x480x24", true);
    ASSERT_TRUE(pantalla->activa());
    const std::string display = pantalla->display();
    EXPECT_EQ(alcance::pantalla_x(display), true);
    EXPECT_EQ(alcance::pantalla_x(display + ".0"), true);
    EXPECT_EQ(alcance::pantalla_x("unix" + display), true);
    // Entorno is filled by position: the display is the fifth member, and in the next test the
    // Wayland socket is the third and the runtime folder the last.
    const Entorno viva{{}, {}, {}, {}, display, {}, {}};
    EXPECT_EQ(alcance::terminada(viva), std::nullopt);
    EXPECT_EQ(alcance::inalcanzable(Tipo::x11, viva), std::nullopt);
    pantalla.reset();
    EXPECT_EQ(alcance::pantalla_x(display), false);
    EXPECT_THAT(alcance::terminada(viva),
                Optional(std::string("la pantalla DISPLAY=" + display + " ya no responde")));
}

// The desktops set through the session bus need one: the address given, else the runtime
// folder's "bus"; the others do not. A real dbus-daemon stands for the bus.
TEST(Alcance, DesktopsSetThroughTheBusNeedOne) {
    prueba::CarpetaTemporal tmp;
    const std::string wayland = (tmp.ruta() / "wayland-0").string();
    // With a real listener for the compositor, the graphical session answers and the bus is the
    // only thing left to complain about.
    Enchufe compositor(wayland, false);
    const Entorno sin_bus{{}, {}, wayland, {}, {}, {}, (tmp.ruta() / "run").string()};
    for (Tipo t : {Tipo::gnome, Tipo::cinnamon, Tipo::kde, Tipo::xfce})
        EXPECT_THAT(alcance::inalcanzable(t, sin_bus),
                    Optional(HasSubstr("no hay bus de sesion (DBUS_SESSION_BUS_ADDRESS)")));
    // Sway passes with the very same environment, since the compositor's socket is enough for it.
    EXPECT_EQ(alcance::inalcanzable(Tipo::sway, sin_bus), std::nullopt);
    EXPECT_THAT(
        alcance::inalcanzable(Tipo::gnome, Entorno{}),
        Optional(std::string("no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY)")));

    // The runtime folder's bus.
    {
        fs::create_directories(tmp.ruta() / "run");
        // The environment is unchanged and still names no bus address; only the listener at
        // run/bus makes the difference.
        Enchufe bus((tmp.ruta() / "run" / "bus").string(), false);
        EXPECT_EQ(alcance::inalcanzable(Tipo::gnome, sin_bus), std::nullopt);
    }

    if (proceso::ejecutar({"sh", "-c", "command -v dbus-daemon"}).estado != 0)
        GTEST_SKIP() << "dbus-daemon no esta instalado";
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    // The child sends the daemon's standard output into the pipe, where --print-address=1 writes
    // the address. If exec fails, _exit ends the child without running the test program's own exit
    // handlers.
    const pid_t demonio = fork();
    if (demonio == 0) {
        dup2(tubo[1], 1);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
        _exit(127);
    }
    // The parent must drop its writing end: if the daemon never starts, the read then sees the end
    // of the pipe and leaves the address empty, instead of waiting for ever.
    close(tubo[1]);
    std::string direccion;
    char c;
    while (read(tubo[0], &c, 1) == 1 && c != '\n') direccion += c;
    close(tubo[0]);
    ASSERT_FALSE(direccion.empty());
    Entorno con_bus = sin_bus;
    // The given address has to win over the runtime folder, where the file run/bus remains but its
    // listener is closed.
    con_bus.bus = direccion;
    EXPECT_EQ(alcance::inalcanzable(Tipo::gnome, con_bus), std::nullopt);
    EXPECT_EQ(alcance::terminada(con_bus), std::nullopt);
    kill(demonio, SIGTERM);
    // Waiting for the daemon to end makes sure its socket is closed before the bus is asked again.
    waitpid(demonio, nullptr, 0);
    EXPECT_THAT(alcance::terminada(con_bus),
                Optional(std::string("el bus de sesion ya no responde")));
    EXPECT_THAT(alcance::inalcanzable(Tipo::gnome, con_bus),
                Optional(std::string("el bus de sesion ya no responde")));
}

TEST(Alcance, AnotherProcesssEnvironmentIsReadFromItsRawForm) {
    // The length is needed because the text holds zero bytes, at which a plain C string would
    // stop: 11 + 17 + 7 = 35. The last entry has no closing zero and must still be read.
    const std::string crudo = std::string("DISPLAY=:3\0WAYLAND_DISPLAY=\0OTRA=1\0", 35) +
                              "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1/bus";
    const Entorno e = sesion::de_environ(crudo);
    EXPECT_EQ(e.display, ":3");
    // A variable present with an empty value counts as not set.
    EXPECT_EQ(e.wayland_display, std::nullopt);
    EXPECT_EQ(e.bus, "unix:path=/run/user/1/bus");
    EXPECT_EQ(e.xdg_current_desktop, std::nullopt);
}

}  // namespace
