// The now-playing wallpaper from a 1400 x 1400 JPEG cover: compose and save (JPEG q96, 4:4:4,
// optimised). Goal: median <= 0.20 s wall, peak memory <= 100 MiB.
//
//   build-*/bin/bench_componer [--tapa=cover.jpg] --benchmark_repetitions=7
//
// Without --tapa a synthetic cover is made (60 soft coloured discs on navy, blurred,
// discs, JPEG quality 92). The counter pico_MiB is the process's peak resident memory; cpu_ms
// the process's CPU time (every thread) per run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"

namespace {

std::filesystem::path g_tapa;

std::filesystem::path hacer_tapa() {
    std::mt19937 azar(7);
    auto r = [&](int n) { return static_cast<int>(azar() % static_cast<unsigned>(n)); };
    imagen::Imagen img = imagen::nueva(1400, 1400, imagen::Modo::RGB, imagen::rgb(20, 30, 60));
    for (int i = 0; i < 60; ++i) {
        const int x = r(1400), y = r(1400), rad = 30 + r(270);
        imagen::elipse(img, x - rad, y - rad, x + rad, y + rad,
                       imagen::rgb(r(256), r(120), r(256)));
    }
    img = imagen::desenfocar(img, 3);
    const auto ruta = std::filesystem::temp_directory_path() / "fondalia_bench_tapa.jpg";
    imagen::guardar_jpeg(img, ruta, 92);
    return ruta;
}

// CPU time of the whole process so far (every thread), in seconds.
double cpu_proceso() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double pico_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void componer_y_guardar(benchmark::State& st) {
    const auto salida = std::filesystem::temp_directory_path() / "fondalia_bench_fondo.jpg";
    generar_fondos::DatosFondo meta{
        "The Artist Name Here", "", "An Album Title (Deluxe)", "A Track Title", "1999",
        "Argentina / Uruguay",  ""};
    const double c0 = cpu_proceso();
    for (auto _ : st) generar_fondos::guardar(generar_fondos::componer(g_tapa, meta), salida);
    st.counters["cpu_ms"] = 1000 * (cpu_proceso() - c0) / static_cast<double>(st.iterations());
    st.counters["pico_MiB"] = pico_mib();
}
BENCHMARK(componer_y_guardar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--tapa=", 7) == 0) {
            g_tapa = argv[i] + 7;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    if (g_tapa.empty()) g_tapa = hacer_tapa();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
