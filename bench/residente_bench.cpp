// The resident engine's memory over a long run: the resident loop (`--paso 1`) for 50 passes
// against the sample world, served by `fondalia-mundo-falso` in its own process, alternating a
// track playing (the now-playing wallpaper; three albums in turn) with nothing playing (a summary
// wallpaper rotation, made due at once by deleting the state as the window does). This process
// is the resident engine: its memory is read from /proc/self/status after each pass, while the
// loop would sleep. Each pass runs apart from it (in a child process on Linux), so the peak of
// each pass is read inside the pass, at its end, and printed beside it.
// Goals: resident memory (VmRSS) <= 15 MiB between passes after the clean-up of pass 30, and no
// growth from pass 30 to pass 50 (beyond four pages: the reading after the clean-up of pass 30
// may be a page lower than the next ones, while a leak of 1 KiB a pass would show 20 KiB).
// Prints one line per pass; exit status 1 when a goal is missed.
// The sample world is driven apart from the engine too, so that this process never loads the
// HTTP client that only passes use.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/residentes.hpp"
#include "engine/servicio.hpp"
#include "foundation/rutas.hpp"
#include "net/http.hpp"

namespace fs = std::filesystem;

namespace {

long kib(const char* campo) {
    std::ifstream f("/proc/self/status");
    for (std::string l; std::getline(f, l);)
        if (l.rfind(campo, 0) == 0) return std::stol(l.substr(std::string(campo).size()));
    return -1;
}

void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << t;
}

}  // namespace

int main() {
    const fs::path raiz =
        fs::temp_directory_path() / ("fondalia-residente-" + std::to_string(getpid()));
    const fs::path datos = raiz / "datos";
    fs::create_directories(datos);

    pid_t mundo = fork();
    if (mundo == 0) {
        const std::string bin = std::string(FONDALIA_BIN) + "/fondalia-mundo-falso";
        execl(bin.c_str(), bin.c_str(), "--datos", FONDALIA_MUNDO, "--carpeta", datos.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(datos / "mundo.url"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string base;
    std::getline(std::ifstream(datos / "mundo.url"), base);

    rutas::fijar(rutas::en_carpeta(datos, raiz / "fotos"));
    escribir(datos / "config.json", R"({
  "usuario": "muestra", "modo": "rotacion_interrumpida", "interrumpir_en": "todos",
  "fuentes": "segoe", "idioma": "es", "minutos_rotacion": 10,
  "incluidos": ["discos|overall|8", "bandas|12month|4", "sopa_generos|overall|150",
                "horarios|overall|1", "tema|overall|1"]
})");
    // No desktop here: the user's own setter, accepting everything.
    escribir(datos / "poner_fondo", "#!/bin/sh\n[ \"$1\" = --monitores ] && exit 1\nexit 0\n");
    fs::permissions(datos / "poner_fondo", fs::perms::owner_all);

    const char* temas[][3] = {{"Los Faroles del Sur", "Marea Baja", "Faro Roto"},
                              {"Nordlys", "Polar Night", "Aurora"},
                              {"The Paper Lanterns", "Folded Light", "Origami Heart"}};
    auto preparar = [&](int pasada) {  // what the next pass finds
        if (pasada % 2 == 1) {
            const auto& t = temas[(pasada / 2) % 3];
            http::get(base + "/control/sonando",
                      {{"artista", t[0]}, {"album", t[1]}, {"tema", t[2]}});
        } else {
            http::get(base + "/control/sonando");
            std::error_code ec;
            fs::remove(rutas::ESTADO(), ec);
        }
    };

    // The peak of the pass, written by the pass itself (in its own process where it has one).
    const fs::path pico = raiz / "pico";
    const auto pasada = [&] {
        servicio::una_pasada();
        std::ofstream(pico, std::ios::trunc) << kib("VmHWM:");
    };
    const auto aparte = [&](int n) {
        if (auto error = residentes::correr_pasada_aparte([&] { preparar(n); }))
            std::fprintf(stderr, "preparar la pasada %d: %s\n", n + 1, error->c_str());
    };

    long rss30 = 0, maximo = 0, rss50 = 0, pico_max = 0;
    aparte(0);
    const auto t0 = std::chrono::steady_clock::now();
    servicio::correr(1, pasada, [&](int n) {
        const long rss = kib("VmRSS:");
        long pico_pasada = -1;
        std::ifstream(pico) >> pico_pasada;
        pico_max = std::max(pico_max, pico_pasada);
        std::printf("pasada %2d  VmRSS %6.2f MiB  VmHWM %6.2f MiB  pico de la pasada %6.2f MiB\n",
                    n, rss / 1024.0, kib("VmHWM:") / 1024.0, pico_pasada / 1024.0);
        std::fflush(stdout);
        if (n == 30) rss30 = rss;
        if (n >= 30) maximo = std::max(maximo, rss);
        if (n == 50) rss50 = rss;
        aparte(n);
        return n < 50;
    });
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    kill(mundo, SIGTERM);
    waitpid(mundo, nullptr, 0);
    std::error_code ec;
    fs::remove_all(raiz, ec);

    const bool bajo = maximo <= 15 * 1024;
    const bool estable = rss50 - rss30 <= 16;  // KiB
    std::printf(
        "50 pasadas en %.1f s; tras la limpieza de la pasada 30: VmRSS %.2f MiB, maximo "
        "30-50 %.2f MiB (meta <= 15), pasada 50 %.2f MiB (%+.2f MiB desde la 30); pico de "
        "una pasada %.2f MiB\n",
        segundos, rss30 / 1024.0, maximo / 1024.0, rss50 / 1024.0, (rss50 - rss30) / 1024.0,
        pico_max / 1024.0);
    return bajo && estable ? 0 : 1;
}
