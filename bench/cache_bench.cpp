// Loading the resolver cache of a long-time user: 40,000 resolved albums (each a full record,
// about 300 bytes, 14.7 MB in all) read from disk into the cache type the program uses and one
// entry looked up, against the same file parsed whole into a sorted object and into the
// order-keeping object the caches used before (its key lookups are linear, so building a large
// object is quadratic); and one entry merged into it on disk. Goal: 40,000 entries in at most
// 50 ms. The peer, Python's json.load of the same file: bench/cache_python.py.
//
// Growth: 10,000, 20,000 and 100,000 entries (1x, 2x, 10x). What a pass does is look one entry
// up (`buscar`, goal: at most 100 ms at 100,000 entries, and no growth); the whole load and the
// merge (read, put, write back) are shown beside it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "foundation/archivos.hpp"
#include "foundation/cache_busqueda.hpp"
#include "foundation/cache_json.hpp"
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
    const std::string clave = "artista numero 123|album numero 123";
    for (auto _ : s) {
        json_archivo::Cache c = json_archivo::leer_cache(p);
        std::optional<nlohmann::json> v = c.valor(clave);  // a pass looks up an entry or two
        benchmark::DoNotOptimize(v);
    }
    s.counters["entradas"] = static_cast<double>(s.range(0));
}
BENCHMARK(BM_CargarCache)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One entry looked up where it lies in the file, as a pass does: present ones from all over the
// file in turn, and one that is not there.
void BM_BuscarUnaEntrada(benchmark::State& s) {
    const int entradas = static_cast<int>(s.range(0));
    const fs::path& p = archivo(entradas);
    int i = 0;
    for (auto _ : s) {
        const std::string n = std::to_string((i++ * 7919) % entradas);
        std::optional<nlohmann::json> v =
            json_archivo::buscar(p, "artista numero " + n + "|album numero " + n);
        benchmark::DoNotOptimize(v);
        std::optional<nlohmann::json> falta = json_archivo::buscar(p, "no esta|" + n);
        benchmark::DoNotOptimize(falta);
    }
    s.counters["entradas"] = static_cast<double>(entradas);
}
BENCHMARK(BM_BuscarUnaEntrada)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// The same file parsed whole into a sorted object, as the caches were read before.
void BM_CargarCacheEntera(benchmark::State& s) {
    const fs::path& p = archivo(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        nlohmann::json c = json_archivo::leer_objeto(p);
        benchmark::DoNotOptimize(c.size());
    }
}
BENCHMARK(BM_CargarCacheEntera)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One new entry merged into the cache on disk (under its lock: read, put, write back).
void BM_FusionarCache(benchmark::State& s) {
    const fs::path& p = archivo(static_cast<int>(s.range(0)));
    const fs::path copia = p.string() + ".fusion";
    fs::copy_file(p, copia, fs::copy_options::overwrite_existing);
    int n = 0;
    for (auto _ : s)
        json_archivo::fusionar(copia, nlohmann::json{{"nuevo " + std::to_string(n++), nullptr}});
    fs::remove(copia);
}
BENCHMARK(BM_FusionarCache)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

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
