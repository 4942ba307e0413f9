/*
 * Runs a virtual X server for tests and reads its screen back as pixels. Building the object
 * starts Xvfb, learns its display number through a pipe and puts it in DISPLAY; the xrandr and xwd
 * commands run later find the server through that variable. DISPLAY belongs to the whole process,
 * so objects whose lives overlap must be destroyed in reverse order for the earlier value to come
 * back.
 */
#include "support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop/linux/proceso.hpp"
#include "support/temporal.hpp"

extern char** environ;

namespace prueba {

namespace fs = std::filesystem;

std::uint32_t Captura::color(int x, int y) const {
    // Rows are stored top to bottom, three bytes per pixel: in an image 10 wide, (2,1) starts at
    // byte 36. Bytes 255, 128, 0 give 0xFF8000. The caller keeps x and y inside the image.
    const auto* p = &rgb[(static_cast<std::size_t>(y) * ancho + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

bool PantallaVirtual::hay_xvfb() {
    return proceso::ejecutar({"sh", "-c", "command -v Xvfb"}).estado == 0;
}

PantallaVirtual::PantallaVirtual(const std::string& pantalla, bool lejos) {
    if (const char* d = std::getenv("DISPLAY")) display_anterior_ = d;
    if (!lejos) {
        arrancar(pantalla, std::nullopt);
        return;
    }
    // Numbers from 400 up, starting at a place of this process's own: a number in use makes
    // Xvfb end at once, and the next one is tried.
    const int desde = 400 + static_cast<int>(getpid() % 1000) * 8;
    // Process 1234 starts at 400 + 234 * 8 = 2272 and tries up to 2335.
    for (int i = 0; i < 64 && !arrancar(pantalla, desde + i); ++i) {
    }
}

bool PantallaVirtual::arrancar(const std::string& pantalla, std::optional<int> numero) {
    int crudo[2];
    if (pipe(crudo) != 0) return false;
    // Out of the way of descriptor 3, where the child's end goes.
    int tubo[2] = {fcntl(crudo[0], F_DUPFD_CLOEXEC, 10), fcntl(crudo[1], F_DUPFD_CLOEXEC, 10)};
    close(crudo[0]);
    close(crudo[1]);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 lacks the close-on-exec mark, so it survives into Xvfb while the
    // original ends of the pipe do not.
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 3);
    // -displayfd: Xvfb picks a free display itself and writes its number; -noreset keeps the
    // root background when the last client leaves.
    std::vector<std::string> args = {"Xvfb",   "-displayfd", "3",         "-screen", "0",
                                     pantalla, "-noreset",   "-nolisten", "tcp"};
    if (numero) args.insert(args.begin() + 1, ":" + std::to_string(*numero));
    std::vector<char*> argv;
    // These pointers go into the strings of `args`, which must not change from here on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int fallo = posix_spawnp(&pid, "Xvfb", &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    // With our writing end closed, an Xvfb that dies shows up as end of file instead of a full
    // wait.
    close(tubo[1]);
    if (fallo != 0) {
        close(tubo[0]);
        return false;
    }
    pid_ = pid;
    std::string elegido;
    pollfd fd = {tubo[0], POLLIN, 0};
    // Allows 10 s for each byte; the newline ends the number, so "400\n" gives "400".
    while (poll(&fd, 1, 10000) > 0) {
        char c;
        if (read(tubo[0], &c, 1) != 1 || c == '\n') break;
        elegido += c;
    }
    close(tubo[0]);
    // No number came: the child is stopped and reaped, and pid_ is reset so that the destructor
    // does not signal a process that is gone.
    if (elegido.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }
    display_ = ":" + elegido;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

PantallaVirtual::~PantallaVirtual() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // DISPLAY is removed if it was not set before, which is different from leaving it empty.
    if (display_anterior_)
        setenv("DISPLAY", display_anterior_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

bool PantallaVirtual::monitores(int n, int ancho, int alto) {
    // Physical size for about 96 dpi; the first monitor takes the screen's only output.
    for (int i = 0; i < n; ++i) {
        // Monitors stand side by side: at 1920x1080 the second is "1920/508x1080/285+1920+0", with
        // the sizes after the slashes in whole millimetres.
        const std::string geometria =
            std::to_string(ancho) + "/" + std::to_string(ancho * 254 / 960) + "x" +
            std::to_string(alto) + "/" + std::to_string(alto * 254 / 960) + "+" +
            std::to_string(i * ancho) + "+0";
        auto r = proceso::ejecutar({"xrandr", "--setmonitor", "M" + std::to_string(i), geometria,
                                    i == 0 ? "screen" : "none"});
        if (r.estado != 0) return false;
    }
    return true;
}

std::optional<Captura> PantallaVirtual::capturar(const std::optional<fs::path>& png) {
    CarpetaTemporal tmp;
    auto xwd = proceso::ejecutar({"xwd", "-root", "-silent"});
    if (xwd.estado != 0) return std::nullopt;
    escribir(tmp.ruta() / "raiz.xwd", xwd.salida);
    // Debian's ImageMagick by full path: another `convert` may come first on PATH.
    const std::string entrada = "xwd:" + (tmp.ruta() / "raiz.xwd").string();
    if (png && proceso::ejecutar({"/usr/bin/convert", entrada, png->string()}).estado != 0)
        return std::nullopt;
    const fs::path ppm = tmp.ruta() / "raiz.ppm";
    if (proceso::ejecutar({"/usr/bin/convert", entrada, "ppm:" + ppm.string()}).estado != 0)
        return std::nullopt;
    std::ifstream f(ppm, std::ios::binary);
    // Header words, skipping "#" comment lines (ImageMagick names the source there).
    auto palabra = [&f]() {
        std::string w;
        while (f >> w && w[0] == '#') f.ignore(1 << 16, '\n');
        return w;
    };
    Captura c;
    const std::string magia = palabra();
    c.ancho = std::atoi(palabra().c_str());
    c.alto = std::atoi(palabra().c_str());
    const int maximo = std::atoi(palabra().c_str());
    // Exactly one whitespace byte separates the header from the pixels; skipping more could
    // swallow pixel bytes that look like spaces.
    f.get();
    // A maximum of 255 means one byte per channel, as the read below expects. A header cut short
    // gives empty words, which atoi turns into 0, and is rejected here too.
    if (magia != "P6" || maximo != 255 || c.ancho <= 0 || c.alto <= 0) return std::nullopt;
    c.rgb.resize(static_cast<std::size_t>(c.ancho) * c.alto * 3);
    f.read(reinterpret_cast<char*>(c.rgb.data()), static_cast<std::streamsize>(c.rgb.size()));
    // A read that falls short sets the fail state, so a truncated image is not returned.
    if (!f) return std::nullopt;
    return c;
}

}  // namespace prueba
