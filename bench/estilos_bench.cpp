// The genre cloud's first computation (top artists + one tag request for each of 120 artists)
// against its later computations (tags cached: the top-artists request only), on loopback.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "foundation/rutas.hpp"
#include "listening/lastfm_datos.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace {

using lastfm_datos::Json;

// Playcounts fall by 7 per artist, from 1000 down to 1000 - 119 * 7 = 167, so they stay positive,
// distinct and in descending order.
std::string top_120() {
    Json a = Json::array();
    for (int i = 0; i < 120; ++i)
        a.push_back(Json{{"name", "Artista " + std::to_string(i)},
                         {"playcount", std::to_string(1000 - i * 7)}});
    return Json{{"topartists", {{"artist", a}}}}.dump();
}

// The name's hash picks the starting tag, so an artist gets the same tags throughout a run. Steps
// of 5 over 14 tags share no factor, so the 12 picks never repeat: a start at 3 goes on to 8, 13,
// 4. Counts run from 100 down to 12.
std::string tags_de(const std::string& artista) {
    static const char* TAGS[] = {"rock",         "indie",    "post-rock", "seen live",
                                 "british",      "shoegaze", "90s",       "dream pop",
                                 "electronic",   "idm",      "ambient",   "female vocalists",
                                 "experimental", "noise pop"};
    Json t = Json::array();
    size_t h = std::hash<std::string>{}(artista);
    for (int i = 0; i < 12; ++i)
        t.push_back(Json{{"name", TAGS[(h + i * 5) % 14]}, {"count", std::to_string(100 - i * 8)}});
    return Json{{"toptags", {{"tag", t}}}}.dump();
}

struct Escenario {
    prueba::CarpetaTemporal tmp;
    prueba::ServicioFalso falso;
    Config cfg = Config{{"usuario", "ana"}, {"api_key", "0123456789abcdef0123456789abcdef"}};
    Escenario() {
        rutas::fijar(rutas::en_carpeta(tmp.ruta() / "datos", tmp.ruta() / "fotos"));
        falso.apuntar_servicios();
        falso.responder("/2.0/", 200, top_120(), {{"method", "user.gettopartists"}});
        falso.en("/2.0/",
                 [](const prueba::Peticion& p) {
                     return prueba::Contestacion(200, tags_de(p.param("artist")));
                 },
                 {{"method", "artist.gettoptags"}});
    }
};

// A file that does not exist is no error for remove, so the first iteration needs no special case.
void olvidar(const char* archivo) {
    std::filesystem::remove(rutas::de_datos(archivo));
}

// Both caches go before each iteration, with the clock paused, so that every timed call starts
// cold. The counter keeps the last iteration's figure, not a sum.
void BM_TopEstilosPrimeraVez(benchmark::State& state) {
    Escenario e;
    size_t peticiones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        olvidar("tops_lastfm.json");
        olvidar("tags_artista.json");
        e.falso.olvidar();
        state.ResumeTiming();
        benchmark::DoNotOptimize(lastfm_datos::top_estilos(e.cfg, "overall", 150));
        peticiones = e.falso.cuantas();
    }
    state.counters["peticiones"] = static_cast<double>(peticiones);
}

void BM_TopEstilosConTagsGuardados(benchmark::State& state) {
    Escenario e;
    // This untimed call fills the tag cache. The loop then removes only the tops file, so the top
    // artists must be requested again while the tags remain.
    lastfm_datos::top_estilos(e.cfg, "overall", 150);
    size_t peticiones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        olvidar("tops_lastfm.json");
        e.falso.olvidar();
        state.ResumeTiming();
        benchmark::DoNotOptimize(lastfm_datos::top_estilos(e.cfg, "overall", 150));
        peticiones = e.falso.cuantas();
    }
    state.counters["peticiones"] = static_cast<double>(peticiones);
}

}  // namespace

// The library may call the function several times while it looks for an iteration count that fills
// the minimum time; each call builds a new scenario outside the timed loop.
BENCHMARK(BM_TopEstilosPrimeraVez)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TopEstilosConTagsGuardados)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
