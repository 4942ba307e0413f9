// Loading the resolver cache of a long-time user: 40,000 resolved albums (each a full record,
// about 300 bytes) read from disk into the cache type the program uses, against the same file
// read into the order-keeping object the caches used before (its key lookups are linear, so
// building a large object is quadratic). Goal: 40,000 entries in at most 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "foundation/archivos.hpp"
#include "foundation/json_archivo.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& archivo(int entradas) {
    static std::map<int, fs::path> hechos;
    auto& p = hechos[entradas];
    if (!p.empty()) return p;
    p = fs::temp_directory_path() / ("fondalia_bench_cache_" + std::to_string(entradas) + ".json");
    nlohmann::json cache = nlohmann::json::object();
    for (int i = 0; i < entradas; ++i) {
        const std::string n = std::to_string(i);
        cache["artista numero " + n + "|album numero " + n] = {
            {"artista", "Artista Número " + n},
            {"album", "Álbum Número " + n + " (Deluxe Edition)"},
            {"anio", "2004"},
            {"arte", "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/" + n + "/1400x1400bb.jpg"},
            {"fuente", "itunes"},
            {"artista_pedido", "artista número " + n},
            {"paises", "ESTADOS UNIDOS / REINO UNIDO"}};
    }
    json_archivo::escribir(p, cache);
    return p;
}

void BM_CargarCache(benchmark::State& s) {
    const fs::path& p = archivo(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        nlohmann::json c = json_archivo::leer_objeto(p);
        benchmark::DoNotOptimize(c.size());
    }
    s.counters["entradas"] = static_cast<double>(s.range(0));
}
BENCHMARK(BM_CargarCache)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The order-keeping object, for comparison (only the smaller size: the larger takes seconds).
void BM_CargarCacheOrdenada(benchmark::State& s) {
    const fs::path& p = archivo(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        nlohmann::ordered_json c = json_archivo::leer_objeto_ordenado(p);
        benchmark::DoNotOptimize(c.size());
    }
}
BENCHMARK(BM_CargarCacheOrdenada)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
