// The players' listener, `fondalia --escuchar`, as the session runs it: its own process on a
// private session bus, a stand-in player, the sample world on loopback for the catalogues, and a
// wallpaper setter that notes the time it was called.
//   - Latencia: from the player's track change to the wallpaper set, for a new track of an album
//     whose cover is cached. Goal: under 1 s (the settle time, 0.25 s, is part of it). Counters:
//     median and maximum of the changes.
//   - Reposo: the listener with nothing changing. Goals: no CPU, resident memory <= 6 MiB.
//     FONDALIA_REPOSO_S sets how long it is watched (default 30 s).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mundo/mundo_falso.hpp"
#include "support/reproductor_falso.hpp"

namespace fs = std::filesystem;
using Reloj = std::chrono::system_clock;

namespace {

void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << t;
}

std::vector<std::string> lineas(const fs::path& p) {
    std::ifstream f(p);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);)
        if (!l.empty()) r.push_back(l);
    return r;
}

// One field of /proc/<pid>/status ("VmRSS:  11264 kB"), in kB.
long estado_kb(pid_t pid, const std::string& campo) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(f, l);)
        if (l.rfind(campo + ":", 0) == 0) return std::atol(l.c_str() + campo.size() + 1);
    return -1;
}

// User + system clock ticks of a process so far.
long ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream resto(texto.substr(texto.rfind(')') + 2));
    std::string campo;
    long utime = 0, stime = 0;
    for (int i = 3; resto >> campo; ++i) {
        if (i == 14) utime = std::atol(campo.c_str());
        if (i == 15) {
            stime = std::atol(campo.c_str());
            break;
        }
    }
    return utime + stime;
}

struct Banco {
    fs::path raiz = fs::temp_directory_path() / ("fondalia-escucha-" + std::to_string(::getpid()));
    fs::path datos = raiz / "appdata" / "Fondalia";
    fs::path puestos = raiz / "puestos";
    mundo::MundoFalso mundo{FONDALIA_MUNDO};
    pid_t oyente = -1;

    Banco() {
        prueba::arrancar_bus();
        escribir(datos / "servicios.json", mundo.servicios_json());
        escribir(datos / "config.json",
                 R"({"servicio": "sistema", "modo": "rotacion_interrumpida", "incluidos": []})");
        // Notes the moment each wallpaper is set (not the monitor query).
        escribir(datos / "poner_fondo",
                 "#!/bin/sh\n[ \"$1\" = \"--monitores\" ] && exit 1\n"
                 "date +%s.%N >> '" +
                     puestos.string() + "'\nexit 0\n");
        fs::permissions(datos / "poner_fondo", fs::perms::owner_all);
        oyente = ::fork();
        if (oyente == 0) {
            const std::string home = "HOME=" + (raiz / "home").string();
            const std::string appdata = "APPDATA=" + (raiz / "appdata").string();
            const std::string bus =
                std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS");
            const std::string programa = std::string(FONDALIA_BIN) + "/fondalia";
            char* const argv[] = {const_cast<char*>(programa.c_str()),
                                  const_cast<char*>("--escuchar"), nullptr};
            char* const envp[] = {
                const_cast<char*>(home.c_str()), const_cast<char*>(appdata.c_str()),
                const_cast<char*>(bus.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
            ::execve(programa.c_str(), argv, envp);
            ::_exit(127);
        }
    }
    ~Banco() {
        if (oyente > 0) {
            ::kill(oyente, SIGTERM);
            ::waitpid(oyente, nullptr, 0);
        }
        prueba::parar_bus();
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }

    // Waits up to 30 s for a wallpaper set after the `antes` already noted; its moment.
    std::optional<double> siguiente(std::size_t antes) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limite) {
            const auto l = lineas(puestos);
            if (l.size() > antes) return std::atof(l[antes].c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }
};

double ahora() {
    return std::chrono::duration<double>(Reloj::now().time_since_epoch()).count();
}

void Latencia(benchmark::State& state) {
    Banco b;
    prueba::ReproductorFalso jugador("banco", {"Nordlys", "Polar Night", "Aurora"});
    // The first track brings the album's metadata and cover into the cache.
    if (!b.siguiente(0)) state.SkipWithError("el primer fondo no llego");
    std::vector<double> tiempos;
    int n = 0;
    for (auto _ : state) {
        const std::size_t antes = lineas(b.puestos).size();
        // The previous pass's child must be gone before the next change, as between songs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const double t0 = ahora();
        jugador.poner({"Nordlys", "Polar Night", "Aurora " + std::to_string(++n)});
        const auto puesto = b.siguiente(antes);
        if (!puesto) {
            state.SkipWithError("un cambio no llego al escritorio");
            break;
        }
        tiempos.push_back(*puesto - t0);
        state.SetIterationTime(*puesto - t0);
    }
    if (tiempos.empty()) return;
    std::sort(tiempos.begin(), tiempos.end());
    state.counters["mediana_ms"] = 1000 * tiempos[tiempos.size() / 2];
    state.counters["maximo_ms"] = 1000 * tiempos.back();
}
BENCHMARK(Latencia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void Reposo(benchmark::State& state) {
    const char* s = std::getenv("FONDALIA_REPOSO_S");
    const int segundos = s ? std::max(1, std::atoi(s)) : 30;
    Banco b;
    prueba::ReproductorFalso jugador("banco", {"Nordlys", "Polar Night", "Aurora"});
    if (!b.siguiente(0)) state.SkipWithError("el primer fondo no llego");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the pass's child has ended
    for (auto _ : state) {
        const long t0 = ticks(b.oyente);
        std::this_thread::sleep_for(std::chrono::seconds(segundos));
        state.counters["cpu_ticks"] = static_cast<double>(ticks(b.oyente) - t0);
        state.counters["rss_mib"] = estado_kb(b.oyente, "VmRSS") / 1024.0;
        state.counters["segundos"] = segundos;
    }
}
BENCHMARK(Reposo)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
