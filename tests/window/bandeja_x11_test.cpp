// The window's life for real: the program as its own process on a virtual X display with a tray
// host (trayer), driven by xdotool. One window per user (a second start raises it and ends with
// status 0), close hides to the tray, the tray's open entry shows it again, `--bandeja` starts
// hidden, exit from the tray ends the program and takes its icon away; without a tray host the
// close button exits and a `--bandeja` start ends by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mundo/mundo_falso.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

// Last: Xlib's macros (None, Status...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits until `hecho` holds, polling; false after `limite` (a bound on a failure, never a pause
// the test relies on).
bool hasta(const std::function<bool()>& hecho, std::chrono::milliseconds limite = 60s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        if (hecho()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return hecho();
}

// A child process with its own environment; killed if still running when the object goes.
class Proceso {
  public:
    Proceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
            const fs::path& salida = "/dev/null") {
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : entorno) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        posix_spawn_file_actions_t acc;
        posix_spawn_file_actions_init(&acc);
        posix_spawn_file_actions_addopen(&acc, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&acc, 1, salida.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&acc, 1, 2);
        if (posix_spawnp(&pid_, a[0], &acc, nullptr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&acc);
    }
    ~Proceso() {
        if (pid_ > 0 && !estado_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once it ended (a signal counts as 128 + n).
    std::optional<int> terminado() {
        if (estado_ || pid_ <= 0) return estado_;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_)
            estado_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return estado_;
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> estado_;
};

// What the test reads of the X display.
class Pantalla {
  public:
    Pantalla() : d_(XOpenDisplay(nullptr)) {}
    ~Pantalla() {
        if (d_) XCloseDisplay(d_);
    }
    bool abierta() const { return d_ != nullptr; }

    // Mapped top-level windows titled exactly `titulo` (menus, which skip the window manager,
    // and the tray icon, which lives inside the tray host, are not counted).
    std::vector<Window> visibles(const std::string& titulo) {
        std::vector<Window> hallados;
        for (Window w : hijos(DefaultRootWindow(d_))) {
            XWindowAttributes at{};
            if (titulo_de(w) == titulo && XGetWindowAttributes(d_, w, &at) &&
                at.map_state == IsViewable && !at.override_redirect)
                hallados.push_back(w);
        }
        return hallados;
    }
    // Windows of process `pid` embedded in another client's window: its tray icons.
    std::vector<Window> iconos_de(pid_t pid) {
        std::vector<Window> hallados;
        for (Window arriba : hijos(DefaultRootWindow(d_)))
            if (pid_de(arriba) != pid)
                recorrer(arriba, [&](Window w) {
                    if (pid_de(w) == pid) hallados.push_back(w);
                });
        return hallados;
    }
    // Mapped windows of process `pid` that skip the window manager: its popup menus. Each as
    // its place and size on the screen.
    std::vector<XWindowAttributes> menus_de(pid_t pid) {
        std::vector<XWindowAttributes> hallados;
        for (Window w : hijos(DefaultRootWindow(d_))) {
            XWindowAttributes at{};
            if (pid_de(w) == pid && XGetWindowAttributes(d_, w, &at) &&
                at.map_state == IsViewable && at.override_redirect && at.height > 20)
                hallados.push_back(at);
        }
        return hallados;
    }
    Window duenio_bandeja() {
        return XGetSelectionOwner(d_, XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False));
    }
    // Where a window is on the screen.
    std::pair<int, int> origen(Window w) {
        int x = 0, y = 0;
        Window hijo;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &hijo);
        return {x, y};
    }
    // What the title bar's close button sends.
    void pedir_cierre(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, w, False, NoEventMask, &ev);
        XFlush(d_);
    }

  private:
    std::vector<Window> hijos(Window w) {
        Window raiz, padre, *lista = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, w, &raiz, &padre, &lista, &n)) return {};
        std::vector<Window> v(lista, lista + n);
        if (lista) XFree(lista);
        return v;
    }
    void recorrer(Window w, const std::function<void(Window)>& f) {
        f(w);
        for (Window h : hijos(w)) recorrer(h, f);
    }
    std::string titulo_de(Window w) {
        char* nombre = nullptr;
        std::string t;
        if (XFetchName(d_, w, &nombre) && nombre) t = nombre;
        if (nombre) XFree(nombre);
        return t;
    }
    pid_t pid_de(Window w) {
        Atom tipo;
        int formato;
        unsigned long n, resto;
        unsigned char* datos = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &tipo, &formato, &n, &resto, &datos) == Success &&
            datos && n == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(datos));
        if (datos) XFree(datos);
        return pid;
    }
    Display* d_;
};

void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) entorno.emplace_back(*e);
    Proceso p(argv, entorno);
    hasta([&] { return p.terminado().has_value(); }, 30s);
}

class Bandeja : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!prueba::PantallaVirtual::hay_xvfb() ||
            !fs::exists(FONDALIA_BIN "/fondalia_ventana.so"))
            GTEST_SKIP() << "sin Xvfb o sin la ventana";
        pantalla = std::make_unique<prueba::PantallaVirtual>("1280x800x24");
        if (!pantalla->activa()) GTEST_SKIP() << "Xvfb no arranco";
        mundo = std::make_unique<mundo::MundoFalso>(FONDALIA_MUNDO);
        const fs::path datos = tmp.ruta() / "appdata" / "Fondalia";
        prueba::escribir(datos / "servicios.json", mundo->servicios_json());
        prueba::escribir(datos / "config.json",
                         R"({"usuario": "muestra", "api_key": "a3f0c2d4e5b6978812345678abcdef01",
                "idioma": "es", "incluidos": ["discos|overall|8"]})");
        fs::create_directories(tmp.ruta() / "run");
        fs::permissions(tmp.ruta() / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(tmp.ruta() / "home");
        entorno = {"HOME=" + (tmp.ruta() / "home").string(),
                   "APPDATA=" + (tmp.ruta() / "appdata").string(),
                   "XDG_RUNTIME_DIR=" + (tmp.ruta() / "run").string(),
                   "XDG_CONFIG_HOME=" + (tmp.ruta() / "home" / ".config").string(),
                   "XDG_DATA_HOME=" + (tmp.ruta() / "home" / ".local" / "share").string(),
                   "DISPLAY=" + pantalla->display(),
                   "PATH=" + std::string(std::getenv("PATH")),
                   "LANG=C.UTF-8",
                   "QT_QPA_PLATFORM=xcb"};
    }
    std::unique_ptr<Proceso> fondalia(const std::vector<std::string>& mas = {}) {
        std::vector<std::string> argv{FONDALIA_BIN "/fondalia"};
        argv.insert(argv.end(), mas.begin(), mas.end());
        return std::make_unique<Proceso>(argv, entorno, tmp.ruta() / "salida.txt");
    }
    std::unique_ptr<Proceso> bandeja_host() {
        return std::make_unique<Proceso>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                     "request", "--height", "32", "--SetDockType", "false",
                                     "--transparent", "false"},
            entorno);
    }
    // Left-clicks the tray icon: its default entry, open.
    void activar(Window icono, Pantalla& x) {
        const auto [ix, iy] = x.origen(icono);
        xdotool({"mousemove", std::to_string(ix + 8), std::to_string(iy + 8), "click", "1"});
    }
    // Right-clicks the tray icon until its menu is up, then clicks the menu's first entry (open)
    // or last (exit) by its place, until `hecho` holds; a menu that closed without it (a click
    // that landed elsewhere under load) is opened again.
    bool elegir_en_bandeja(Window icono, pid_t pid, Pantalla& x, bool ultima,
                           const std::function<bool()>& hecho) {
        const auto [ix, iy] = x.origen(icono);
        return hasta(
            [&] {
                if (hecho()) return true;
                auto menus = x.menus_de(pid);
                if (menus.empty()) {
                    xdotool({"mousemove", std::to_string(ix + 8), std::to_string(iy + 8), "click",
                             "3"});
                    hasta([&] { return !x.menus_de(pid).empty() || hecho(); }, 10s);
                    menus = x.menus_de(pid);
                }
                if (!menus.empty()) {
                    const auto& m = menus[0];
                    const int y = ultima ? m.y + m.height - 12 : m.y + 12;
                    xdotool({"mousemove", std::to_string(m.x + m.width / 2), std::to_string(y),
                             "click", "1"});
                    hasta([&] { return x.menus_de(pid).empty() || hecho(); }, 5s);
                }
                return hecho();
            },
            120s);
    }

    prueba::CarpetaTemporal tmp;
    std::unique_ptr<prueba::PantallaVirtual> pantalla;
    std::unique_ptr<mundo::MundoFalso> mundo;
    std::vector<std::string> entorno;
};

TEST_F(Bandeja, UnaVentanaQueSeEscondeEnLaBandejaYVuelve) {
    auto host = bandeja_host();
    Pantalla x;
    ASSERT_TRUE(x.abierta());
    ASSERT_TRUE(hasta([&] { return x.duenio_bandeja() != None; })) << "trayer no arranco";

    auto primera = fondalia();
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").size() == 1; }))
        << prueba::leer(tmp.ruta() / "salida.txt");
    std::vector<Window> iconos;
    ASSERT_TRUE(hasta([&] {
        iconos = x.iconos_de(primera->pid());
        return !iconos.empty();
    })) << "sin icono en la bandeja";
    const Window ventana = x.visibles("Fondalia")[0];

    // Close hides; the program goes on in the tray.
    x.pedir_cierre(ventana);
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").empty(); }));
    EXPECT_FALSE(primera->terminado());

    // A second start brings it back and ends with status 0, without a window of its own.
    auto segunda = fondalia();
    ASSERT_TRUE(hasta([&] { return segunda->terminado().has_value(); }));
    EXPECT_EQ(segunda->terminado(), 0);
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").size() == 1; }));
    pantalla->capturar(tmp.ruta() / "traida.png");

    // Hidden again, activating the tray icon runs its default entry, open.
    x.pedir_cierre(x.visibles("Fondalia")[0]);
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").empty(); }));
    // A click that lands before the icon takes input is clicked again; showing twice is harmless.
    ASSERT_TRUE(hasta([&] {
        if (!x.visibles("Fondalia").empty()) return true;
        activar(iconos[0], x);
        return x.visibles("Fondalia").size() == 1;
    }));

    // Hidden again, the tray menu's open entry shows it.
    x.pedir_cierre(x.visibles("Fondalia")[0]);
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").empty(); }));
    ASSERT_TRUE(elegir_en_bandeja(iconos[0], primera->pid(), x, false,
                                  [&] { return x.visibles("Fondalia").size() == 1; }));

    // Hidden again, exit from the tray menu: the program ends and its icon is gone.
    x.pedir_cierre(x.visibles("Fondalia")[0]);
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").empty(); }));
    ASSERT_TRUE(elegir_en_bandeja(iconos[0], primera->pid(), x, true,
                                  [&] { return primera->terminado().has_value(); }));
    EXPECT_EQ(primera->terminado(), 0);
    EXPECT_TRUE(x.iconos_de(primera->pid()).empty());

    // `--bandeja`: only the tray icon; the lock is free again after the exit.
    auto oculta = fondalia({"--bandeja"});
    ASSERT_TRUE(hasta([&] { return !x.iconos_de(oculta->pid()).empty(); }));
    EXPECT_TRUE(x.visibles("Fondalia").empty());
    EXPECT_FALSE(oculta->terminado());
    if (const char* copia = std::getenv("FONDALIA_CAPTURAS")) {
        fs::copy_file(tmp.ruta() / "traida.png", fs::path(copia) / "bandeja_traida.png",
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(Bandeja, SinBandejaCerrarSaleYBandejaTermina) {
    Pantalla x;
    ASSERT_TRUE(x.abierta());
    ASSERT_EQ(x.duenio_bandeja(), static_cast<Window>(None));

    auto oculta = fondalia({"--bandeja"});
    ASSERT_TRUE(hasta([&] { return oculta->terminado().has_value(); }));
    EXPECT_EQ(oculta->terminado(), 0);

    auto abierta = fondalia();
    ASSERT_TRUE(hasta([&] { return x.visibles("Fondalia").size() == 1; }));
    x.pedir_cierre(x.visibles("Fondalia")[0]);
    ASSERT_TRUE(hasta([&] { return abierta->terminado().has_value(); }));
    EXPECT_EQ(abierta->terminado(), 0);
}

}  // namespace
