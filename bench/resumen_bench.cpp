// Summary wallpapers from cached data and images: every type rendered and saved (JPEG q96,
// 4:4:4, optimised). Goals: <= 0.5 s median per type; placing the 150 words of a cloud <= 0.3 s.
//
//   build-*/bin/bench_resumen --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>

#include "bench/resumen_comun.hpp"
#include "foundation/texto.hpp"
#include "rendering/fichas.hpp"
#include "rendering/horarios.hpp"
#include "rendering/sopa.hpp"
#include "rendering/sopa_disposicion.hpp"

namespace gf = generar_fondos;
using namespace resumen_bench;

namespace {

// CPU time of the whole process so far (every thread), in seconds: the kernels run on several
// threads, and the benchmark's own CPU column counts only the thread that times them.
double cpu_proceso() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `f` once per iteration; the counter cpu_ms is the process's CPU time per iteration.
template <class F>
void medir(benchmark::State& st, F f) {
    const double c0 = cpu_proceso();
    for (auto _ : st) f();
    st.counters["cpu_ms"] = 1000 * (cpu_proceso() - c0) / static_cast<double>(st.iterations());
}

const std::vector<std::string> NOMBRES = {"Soda Stereo",   "Björk",     "The Velvet Underground",
                                          "Charly García", "Sigur Rós", "Massive Attack"};
const std::vector<std::string> GENEROS = {"rock",       "indie",   "post-rock", "shoegaze", "jazz",
                                          "electronic", "ambient", "trip-hop",  "dream pop"};

void preparar() {
    static bool hecho = false;
    if (hecho) return;
    preparar_carpeta("fondalia_bench_resumen");
    gf::aplicar_juego("segoe", "es");
    gf::aplicar_area();
    hecho = true;
}

void collage(benchmark::State& st) {
    preparar();
    const auto v = items(static_cast<int>(st.range(0)), NOMBRES);
    medir(st, [&] {
        modos::_guardar(modos::collage(v, std::string("32 artistas"), st.range(1) != 0), "b.jpg");
    });
}
BENCHMARK(collage)
    ->Args({1, 1})
    ->Args({4, 0})
    ->Args({16, 1})
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Both clouds: genres (Arg 0) and artists' names (Arg 1), 150 words each.
void nube(benchmark::State& st) {
    preparar();
    const auto p = palabras(150, st.range(0) == 0 ? GENEROS : NOMBRES);
    medir(st, [&] {
        modos::_guardar(modos::nube(p, [](int) { return std::string("Tus generos"); }), "b.jpg");
    });
}
BENCHMARK(nube)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Placement alone: measuring and spiral search of 150 words over the scales.
void repartir_150(benchmark::State& st) {
    preparar();
    const auto p = palabras(150, GENEROS);
    std::vector<std::string> textos;
    std::vector<double> pesos;
    for (const auto& e : p) {
        textos.push_back(texto::mayusculas(e.estilo));
        pesos.push_back(e.peso);
    }
    const auto rel = modos::relativos(pesos);
    const auto campo = modos::campo_de(modos::_caja(), true);
    for (auto _ : st) {
        std::map<int, imagen::Fuente> fuentes;
        const modos::MedirPalabra medir = [&](const std::string& t, int tam) {
            auto it = fuentes.find(tam);
            if (it == fuentes.end())
                it = fuentes.emplace(tam, gf::cargar_fuente(gf::F_SEMI(), tam)).first;
            const auto c = it->second.caja_tinta(t);
            return modos::Tinta{c.x0, c.y0, c.x1, c.y1};
        };
        auto r = modos::mejor_reparto(textos, rel, campo, medir);
        st.counters["colocadas"] = static_cast<double>(r.size());
    }
}
BENCHMARK(repartir_150)->Unit(benchmark::kMillisecond)->UseRealTime();

void reloj(benchmark::State& st) {
    preparar();
    const auto f = franjas();
    medir(st, [&] {
        modos::_guardar(modos::reloj_horarios(f, std::string("Horas de escucha")), "b.jpg");
    });
}
BENCHMARK(reloj)->Unit(benchmark::kMillisecond)->UseRealTime();

void ficha(benchmark::State& st) {
    preparar();
    cachear(5, gf::normalizar("Björkx"));
    const lastfm_datos::ItemNuevo item{"Björk", "", 57, 1706745600, url_de(5)};
    medir(st, [&] {
        modos::_guardar(*modos::ficha_de(item, "es", false, std::string("Artista nuevo")), "b.jpg");
    });
}
BENCHMARK(ficha)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
