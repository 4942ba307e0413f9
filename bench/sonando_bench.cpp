// The engine's now-playing pass as the scheduled task runs it: `fondalia --una-vez` as its own
// process against the sample world on loopback.
//   - Misma: the same track still playing (the pass every two minutes during one track). Goal:
//     <= 20 ms of process time and exactly one request.
//   - Nueva: a new track of an album whose metadata and cover are cached. Goal: <= 0.3 s.
// Reported time is wall time per pass; counters: the child's CPU time and requests per pass, and
// the largest peak resident memory of the measured passes (pico_MiB, taken by /usr/bin/time for
// Nueva only, whose CPU time then includes time's own fraction of a millisecond).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/linux/proceso.hpp"
#include "engine/now_playing.hpp"
#include "foundation/rutas.hpp"
#include "mundo/mundo_falso.hpp"
#include "net/servicios.hpp"

namespace fs = std::filesystem;

namespace {

double cpu_hijos() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << t;
}

struct Banco {
    fs::path raiz = fs::temp_directory_path() / ("fondalia-bench-" + std::to_string(::getpid()));
    fs::path datos = raiz / "appdata" / "Fondalia";
    mundo::MundoFalso mundo{FONDALIA_MUNDO};

    Banco() {
        escribir(datos / "servicios.json", mundo.servicios_json());
        escribir(datos / "config.json",
                 R"({"usuario": "muestra", "modo": "rotacion_interrumpida", "incluidos": []})");
        // No desktop here: a setter that accepts everything.
        escribir(datos / "poner_fondo", "#!/bin/sh\nexit 0\n");
        fs::permissions(datos / "poner_fondo", fs::perms::owner_all);
    }
    ~Banco() {
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }

    // With `con_pico`, the pass's peak resident memory is added to the file `picos` (KiB).
    bool pasada(bool con_pico = false) {
        proceso::Argumentos argv{"env", "-i", "HOME=" + (raiz / "home").string(),
                                 "APPDATA=" + (raiz / "appdata").string(), "PATH=/usr/bin:/bin"};
        if (con_pico)
            argv.insert(argv.end(), {"/usr/bin/time", "-a", "-f", "%M", "-o", picos().string()});
        argv.insert(argv.end(), {std::string(FONDALIA_BIN) + "/fondalia", "--una-vez"});
        return proceso::ejecutar(argv, 60).estado == 0;
    }
    fs::path picos() const { return raiz / "picos"; }
    // The largest peak of the passes measured with `con_pico`, in MiB (0 without any).
    double pico_mib() const {
        std::ifstream f(picos());
        double mayor = 0;
        for (double kib; f >> kib;) mayor = std::max(mayor, kib / 1024.0);
        return mayor;
    }
};

// Runs `pasada` per iteration, timing each by hand so that the setup between passes is left out.
template <class Antes>
void medir(benchmark::State& state, Banco& b, bool con_pico, Antes antes) {
    double cpu = 0;
    std::size_t pedidos = 0;
    for (auto _ : state) {
        antes();
        b.mundo.olvidar();
        const double c0 = cpu_hijos();
        const auto t0 = std::chrono::steady_clock::now();
        if (!b.pasada(con_pico)) state.SkipWithError("la pasada fallo");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu += cpu_hijos() - c0;
        pedidos += b.mundo.cuantos();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / n;
    state.counters["peticiones"] = static_cast<double>(pedidos) / n;
    if (con_pico) state.counters["pico_MiB"] = b.pico_mib();
}

void Misma(benchmark::State& state) {
    Banco b;
    b.mundo.sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora"});
    if (!b.pasada()) state.SkipWithError("la primera pasada fallo");
    medir(state, b, false, [] {});
}
BENCHMARK(Misma)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void Nueva(benchmark::State& state) {
    Banco b;
    b.mundo.sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora"});
    if (!b.pasada()) state.SkipWithError("la primera pasada fallo");  // metadata and cover cached
    int n = 0;
    medir(state, b, true, [&] {
        b.mundo.sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora " + std::to_string(++n)});
    });
}
BENCHMARK(Nueva)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The same two passes inside this process: the pass's own cost, without starting a process
// (loading the program and its libraries takes about 35 ms of CPU on a small virtual machine).
void EnProceso(benchmark::State& state) {
    Banco b;
    b.mundo.sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora"});
    if (!b.pasada()) state.SkipWithError("la primera pasada fallo");
    rutas::fijar(rutas::en_carpeta(b.datos, b.raiz / "home" / "Pictures"));
    servicios::recargar();
    const bool nueva = state.range(0) == 1;
    int n = 0;
    std::size_t pedidos = 0;
    for (auto _ : state) {
        if (nueva)
            b.mundo.sonar(mundo::Tema{"Nordlys", "Polar Night", "Otra " + std::to_string(++n)});
        b.mundo.olvidar();
        const auto t0 = std::chrono::steady_clock::now();
        now_playing::una_vez(now_playing::cargar_config());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        pedidos += b.mundo.cuantos();
    }
    state.counters["peticiones"] =
        static_cast<double>(pedidos) / static_cast<double>(state.iterations());
}
BENCHMARK(EnProceso)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
