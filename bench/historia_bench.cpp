// The listening-history analyses of a long-time user, at 1x, 2x and 10x a base size: the base is
// a history of 50,000 plays (one every 8 minutes, about 9 months; at 10x 500,000 plays and 7.6
// years), its artists and albums, and artist-photo and tag caches of 10,000 entries (100,000 at
// 10x). A Last.fm stand-in on loopback answers from that history (top lists per period, recent
// plays by pages, the weekly chart list and charts); its replies are made once and kept, so that
// what is timed is the program's side. Every analysis runs from its requests, the tops cache
// removed before each run; the heap the analysis holds at its peak (allocations by the calling
// thread) is the counter "pico_KiB": it must not grow with the history; "peticiones" counts the
// requests to the stand-in of one run. Read the CPU column:
// the calling thread's time, since the wall time holds the stand-in's own work (it compresses
// every reply) and the loopback's waits.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/json_archivo.hpp"
#include "foundation/reloj.hpp"
#include "foundation/rutas.hpp"
#include "listening/lastfm_datos.hpp"
#include "net/servicios.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

// ---- Heap held by the measuring thread -------------------------------------------------

namespace {
thread_local bool midiendo = false;
thread_local long long vivos = 0, pico = 0;
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (midiendo) {
        vivos += static_cast<long long>(malloc_usable_size(p));
        pico = std::max(pico, vivos);
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p && midiendo) vivos -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using lastfm_datos::Json;
namespace fs = std::filesystem;

constexpr long long BASE_ESCUCHAS = 50000;
constexpr long long BASE_CACHE = 10000;
constexpr long long INTERVALO = 480;  // seconds between plays
constexpr long long SEMANA = 604800;
constexpr long long DIA = 86400;

std::uint64_t mezcla(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Play i (0 the newest): a few artists take most plays; one play in five of the last 200 days
// goes to artists first heard then, so that the new-this-year analyses find candidates.
struct Historia {
    long long escuchas;
    long long ahora;
    int artistas;

    explicit Historia(long long n)
        : escuchas(n), ahora(static_cast<long long>(reloj::ahora())), artistas(int(n / 100)) {}

    long long cuando(long long i) const { return ahora - 60 - i * INTERVALO; }
    int artista(long long i) const {
        const std::uint64_t h = mezcla(static_cast<std::uint64_t>(i));
        if (ahora - cuando(i) < 200 * DIA && h % 5 == 0)
            return artistas + static_cast<int>((h >> 8) % (artistas / 10 + 1));
        const double u = static_cast<double>(h >> 11) / 9007199254740992.0;
        return static_cast<int>(u * u * artistas);
    }
    int album(long long i) const { return artista(i) * 4 + static_cast<int>((i / 7) % 4); }
    int todos_los_artistas() const { return artistas + artistas / 10 + 1; }
    // The plays within [desde, hasta) of time, as a range of indices [primera, ultima).
    std::pair<long long, long long> entre(long long desde, long long hasta) const {
        const auto indice = [&](long long t) {  // first i with cuando(i) < t
            const long long k = (ahora - 60 - t) / INTERVALO + 1;
            return std::clamp(k, 0LL, escuchas);
        };
        return {indice(hasta), indice(desde)};
    }
};

std::string nombre_artista(int a) {
    return "Artista " + std::to_string(a);
}
std::string nombre_disco(int d) {
    return "Disco " + std::to_string(d);
}

Json imagenes(int d) {
    Json l = Json::array();
    for (const char* tam : {"small", "medium", "large", "extralarge"})
        l.push_back(
            {{"size", tam}, {"#text", "https://img/i/u/300x300/" + std::to_string(d) + ".jpg"}});
    return l;
}

long long segundos(const std::string& periodo) {
    static const std::map<std::string, long long> dias = {
        {"7day", 7}, {"1month", 30}, {"3month", 90}, {"6month", 180}, {"12month", 365}};
    const auto it = dias.find(periodo);
    return it == dias.end() ? 1LL << 50 : it->second * DIA;
}

// Counts per key over plays [primera, ultima), most played first.
template <class F>
std::vector<std::pair<int, long long>> contar(long long primera, long long ultima, F clave) {
    std::unordered_map<int, long long> n;
    for (long long i = primera; i < ultima; ++i) ++n[clave(i)];
    std::vector<std::pair<int, long long>> filas(n.begin(), n.end());
    std::sort(filas.begin(), filas.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return filas;
}

class LastfmFalso {
  public:
    explicit LastfmFalso(const Historia& h) : h_(h) {}

    prueba::Contestacion operator()(const prueba::Peticion& p) {
        std::string clave;
        for (const auto& [k, v] : p.consulta) clave += k + "=" + v + "&";
        std::lock_guard<std::mutex> l(m_);
        ++recibidas_;
        auto it = hechas_.find(clave);
        if (it == hechas_.end()) it = hechas_.emplace(clave, responder(p)).first;
        return prueba::Contestacion(200, it->second);
    }
    long long recibidas() {
        std::lock_guard<std::mutex> l(m_);
        return recibidas_;
    }

  private:
    std::string responder(const prueba::Peticion& p) const {
        const std::string metodo = p.param("method");
        const int limite = p.tiene("limit") ? std::stoi(p.param("limit")) : 50;
        const auto ventana = [&](const std::string& periodo) {
            return h_.entre(h_.ahora - segundos(periodo), h_.ahora);
        };
        const auto por_artista = [&](long long i) { return h_.artista(i); };
        const auto por_disco = [&](long long i) { return h_.album(i); };
        if (metodo == "user.getrecenttracks") {
            const long long pagina = std::stoll(p.param("page"));
            Json pistas = Json::array();
            for (long long i = (pagina - 1) * limite; i < pagina * limite && i < h_.escuchas; ++i)
                pistas.push_back({{"artist", {{"#text", nombre_artista(h_.artista(i))}}},
                                  {"album", {{"#text", nombre_disco(h_.album(i))}}},
                                  {"name", "Tema " + std::to_string(i % 13)},
                                  {"date", {{"uts", std::to_string(h_.cuando(i))}}}});
            return Json{{"recenttracks", {{"track", pistas}}}}.dump();
        }
        if (metodo == "user.gettopartists" || metodo == "user.getweeklyartistchart") {
            const bool semanal = metodo == "user.getweeklyartistchart";
            const auto [a, b] =
                semanal ? h_.entre(std::stoll(p.param("from")), std::stoll(p.param("to")))
                        : ventana(p.param("period"));
            Json filas = Json::array();
            for (const auto& [art, n] : contar(a, b, por_artista)) {
                if (!semanal && static_cast<int>(filas.size()) >= limite) break;
                filas.push_back({{"name", nombre_artista(art)}, {"playcount", std::to_string(n)}});
            }
            return Json{{semanal ? "weeklyartistchart" : "topartists", {{"artist", filas}}}}.dump();
        }
        if (metodo == "user.gettopalbums" || metodo == "user.getweeklyalbumchart") {
            const bool semanal = metodo == "user.getweeklyalbumchart";
            const auto [a, b] =
                semanal ? h_.entre(std::stoll(p.param("from")), std::stoll(p.param("to")))
                        : ventana(p.param("period"));
            Json filas = Json::array();
            for (const auto& [d, n] : contar(a, b, por_disco)) {
                if (!semanal && static_cast<int>(filas.size()) >= limite) break;
                filas.push_back({{"name", nombre_disco(d)},
                                 {"artist", {{"name", nombre_artista(d / 4)}}},
                                 {"playcount", std::to_string(n)},
                                 {"image", imagenes(d)}});
            }
            return Json{{semanal ? "weeklyalbumchart" : "topalbums", {{"album", filas}}}}.dump();
        }
        if (metodo == "user.gettoptracks") {
            const auto [a, b] = ventana(p.param("period"));
            const auto filas = contar(a, b, por_disco);
            Json t = Json::array();
            if (!filas.empty())
                t.push_back({{"name", "Tema 1"},
                             {"artist", {{"name", nombre_artista(filas[0].first / 4)}}}});
            return Json{{"toptracks", {{"track", t}}}}.dump();
        }
        if (metodo == "user.getweeklychartlist") {
            Json semanas = Json::array();
            const long long primera = h_.cuando(h_.escuchas - 1) / SEMANA * SEMANA;
            for (long long s = primera; s < h_.ahora; s += SEMANA)
                semanas.push_back(
                    {{"from", std::to_string(s)}, {"to", std::to_string(s + SEMANA)}});
            return Json{{"weeklychartlist", {{"chart", semanas}}}}.dump();
        }
        return R"({"error": 6, "message": "not in this history"})";
    }

    const Historia& h_;
    std::mutex m_;
    std::map<std::string, std::string> hechas_;
    long long recibidas_ = 0;
};

// Photo and tag caches of `entradas` entries: every artist of the history, and others.
void llenar_caches(const Historia& h, long long entradas) {
    nlohmann::json fotos = nlohmann::json::object(), tags = nlohmann::json::object();
    for (long long k = 0; k < std::max<long long>(entradas, h.todos_los_artistas()); ++k) {
        const std::string nombre = k < h.todos_los_artistas() ? nombre_artista(int(k))
                                                              : "Otro artista " + std::to_string(k);
        fotos[nombre] = "https://e-cdns-images.dzcdn.net/images/artist/" + std::to_string(k) +
                        "/1000x1000-000000-80-0-0.jpg";
        nlohmann::json t = nlohmann::json::array();
        for (int i = 0; i < 12; ++i) {
            static const char* TAGS[] = {"rock", "indie",   "post-rock", "seen live",
                                         "jazz", "ambient", "shoegaze",  "electronic"};
            t.push_back({TAGS[(k + i * 3) % 8], 100 - i * 8});
        }
        tags[nombre] = t;
    }
    json_archivo::escribir(rutas::de_datos("fotos_artista.json"), fotos);
    json_archivo::escribir(rutas::de_datos("tags_artista.json"), tags);
}

struct Escenario {
    prueba::CarpetaTemporal tmp;
    Historia historia;
    LastfmFalso lastfm{historia};
    prueba::ServicioFalso falso;
    Config cfg = Config{{"usuario", "ana"}, {"api_key", "0123456789abcdef0123456789abcdef"}};

    explicit Escenario(int escala) : historia(BASE_ESCUCHAS * escala) {
        usar();
        falso.apuntar_servicios();
        falso.en("/2.0/", [this](const prueba::Peticion& p) { return lastfm(p); });
        llenar_caches(historia, BASE_CACHE * escala);
    }
    // Its folder as the data folder (servicios.json there points at its stand-in).
    void usar() {
        rutas::fijar(rutas::en_carpeta(tmp.ruta() / "datos", tmp.ruta() / "fotos"));
        servicios::recargar();
    }
};

// Each scale's scenario is made once and kept.
Escenario& escenario(int escala) {
    static std::map<int, std::unique_ptr<Escenario>> hechos;
    auto& e = hechos[escala];
    if (!e)
        e = std::make_unique<Escenario>(escala);
    else
        e->usar();
    return *e;
}

template <class F>
void analizar(benchmark::State& s, F analisis) {
    Escenario& e = escenario(static_cast<int>(s.range(0)));
    const fs::path tops = rutas::de_datos("tops_lastfm.json");
    fs::remove(tops);
    analisis(e.cfg);  // the stand-in makes its replies once
    long long pico_max = 0, pedidas = 0;
    for (auto _ : s) {
        s.PauseTiming();
        fs::remove(tops);
        const long long antes = e.lastfm.recibidas();
        s.ResumeTiming();
        midiendo = true;
        vivos = pico = 0;
        analisis(e.cfg);
        midiendo = false;
        pico_max = std::max(pico_max, pico);
        pedidas = e.lastfm.recibidas() - antes;
    }
    s.counters["escuchas"] = static_cast<double>(e.historia.escuchas);
    s.counters["peticiones"] = static_cast<double>(pedidas);
    s.counters["pico_KiB"] = static_cast<double>(pico_max) / 1024.0;
}

void BM_Horarios(benchmark::State& s) {
    analizar(s, [](const Config& c) { benchmark::DoNotOptimize(lastfm_datos::horarios(c)); });
}
void BM_TopDiscos32(benchmark::State& s) {
    analizar(s, [](const Config& c) {
        benchmark::DoNotOptimize(lastfm_datos::top_discos(c, "overall", 32));
    });
}
void BM_TopBandas32(benchmark::State& s) {
    analizar(s, [](const Config& c) {
        benchmark::DoNotOptimize(lastfm_datos::top_bandas(c, "overall", 32));
    });
}
void BM_SopaBandas(benchmark::State& s) {
    analizar(s, [](const Config& c) {
        benchmark::DoNotOptimize(lastfm_datos::top_bandas_texto(c, "overall", 150));
    });
}
void BM_SopaGeneros(benchmark::State& s) {
    analizar(s, [](const Config& c) {
        benchmark::DoNotOptimize(lastfm_datos::top_estilos(c, "overall", 150));
    });
}
void BM_TopTema(benchmark::State& s) {
    analizar(s,
             [](const Config& c) { benchmark::DoNotOptimize(lastfm_datos::top_tema(c, "7day")); });
}
// The item found, as the label, so that runs of two builds can be compared for it.
void nombrar(benchmark::State& s, const std::optional<lastfm_datos::ItemNuevo>& item) {
    s.SetLabel(item ? item->artista + " / " + item->album + " / " + std::to_string(item->desde)
                    : "nada");
}
void BM_ArtistaNuevo(benchmark::State& s) {
    std::optional<lastfm_datos::ItemNuevo> item;
    analizar(s, [&](const Config& c) {
        benchmark::DoNotOptimize(item = lastfm_datos::artista_nuevo(c));
    });
    nombrar(s, item);
}
void BM_DiscoNuevo(benchmark::State& s) {
    std::optional<lastfm_datos::ItemNuevo> item;
    analizar(
        s, [&](const Config& c) { benchmark::DoNotOptimize(item = lastfm_datos::disco_nuevo(c)); });
    nombrar(s, item);
}

// Scales in order, so that each scenario is made once.
void escalas(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

}  // namespace

BENCHMARK(BM_Horarios)->Apply(escalas);
BENCHMARK(BM_TopDiscos32)->Apply(escalas);
BENCHMARK(BM_TopBandas32)->Apply(escalas);
BENCHMARK(BM_SopaBandas)->Apply(escalas);
BENCHMARK(BM_SopaGeneros)->Apply(escalas);
BENCHMARK(BM_TopTema)->Apply(escalas);
BENCHMARK(BM_ArtistaNuevo)->Apply(escalas);
BENCHMARK(BM_DiscoNuevo)->Apply(escalas);
BENCHMARK_MAIN();
