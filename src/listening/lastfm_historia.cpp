// Listening-history analyses: the artist and album new this year (play-count test, then a
// binary search over the weekly charts of the last year) and the 24-hour listening clock.
#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/hora_local.hpp"
#include "foundation/reloj.hpp"
#include "foundation/texto.hpp"
#include "listening/lastfm_interno.hpp"

namespace lastfm_datos {

namespace {

long long ahora() {
    return static_cast<long long>(reloj::ahora());
}

// Whether an ASCII character is a blank that trimming drops, by the same test as for any other
// character; looked up, since chart rows are folded by the thousand.
bool blanco_ascii(unsigned char c) {
    static const std::array<bool, 128> tabla = [] {
        std::array<bool, 128> t{};
        for (UChar32 k = 0; k < 128; ++k) t[k] = u_isspace(k) || u_isUWhiteSpace(k);
        return t;
    }();
    return tabla[c];
}

// Trimmed and fully case-folded, so that chart names match whatever their case: "ÉXITO" and
// "éxito", "STRASSE" and "straße". Plain ASCII, most names, folds by itself to the same result:
// full case folding changes nothing there but A-Z.
std::string para_comparar(const std::string& s) {
    size_t ini = 0, fin = s.size();
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (!ascii) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(texto::sin_blancos_extremos(s));
        std::string r;
        u.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(r);
        return r;
    }
    while (ini < fin && blanco_ascii(static_cast<unsigned char>(s[ini]))) ++ini;
    while (fin > ini && blanco_ascii(static_cast<unsigned char>(s[fin - 1]))) --fin;
    std::string r = s.substr(ini, fin - ini);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A member of an object in place, or null.
const Json& miembro(const Json& j, const char* clave) {
    static const Json nada;
    if (!j.is_object()) return nada;
    auto it = j.find(clave);
    return it == j.end() ? nada : *it;
}

// Calls f on each row of j[a][b] in place, read as _filas reads them (a lone object is a list
// of one), without copying the rows.
template <class F>
void por_fila(const Json& j, const char* a, const char* b, F&& f) {
    const Json& filas = miembro(miembro(j, a), b);
    if (filas.is_array()) {
        for (const Json& fila : filas) f(fila);
    } else if (filas.is_object()) {
        f(filas);
    }
}

// The weekly charts of the last year as one analysis reads them. Several candidates are dated
// against the same weeks, so the week list and each week's chart are asked for and read once,
// and a chart is kept indexed by its folded names, so that a candidate is looked up instead of
// compared row by row. Meant to live for one analysis only.
class Graficos {
  public:
    Graficos(const Config& cfg, bool discos) : cfg_(cfg), discos_(discos) {}

    // The start of the week the binary search settles on where the artist (or, for albums, the
    // artist's album) shows; or nothing.
    std::optional<long long> primera(const std::string& artista, const std::string& album) {
        if (!semanas_) {
            semanas_ = _semanas(cfg_, ahora());
            leidos_.resize(semanas_->size());
        }
        const std::vector<std::pair<long long, long long>>& semanas = *semanas_;
        if (semanas.empty()) return std::nullopt;
        const std::string nombre = para_comparar(discos_ ? album : artista);
        const std::string del_artista = para_comparar(artista);
        long long bajo = 0, alto = static_cast<long long>(semanas.size()) - 1;
        std::optional<long long> hallada;
        while (bajo <= alto) {
            const long long medio = (bajo + alto) / 2;
            if (aparece(grafico(static_cast<size_t>(medio)), nombre, del_artista)) {
                hallada = medio;
                alto = medio - 1;
            } else {
                bajo = medio + 1;
            }
        }
        if (!hallada) return std::nullopt;
        return semanas[static_cast<size_t>(*hallada)].first;
    }

  private:
    // A week's chart: each folded name with the artists (as written) of the rows that bear it;
    // artist charts keep no artists.
    using Grafico = std::unordered_map<std::string, std::vector<std::string>>;

    // Whether the chart holds the name (for albums, by that artist). Artists are folded only
    // for rows whose name matched: few rows share a name.
    bool aparece(const Grafico& g, const std::string& nombre,
                 const std::string& del_artista) const {
        auto it = g.find(nombre);
        if (it == g.end()) return false;
        if (!discos_) return true;
        for (const std::string& a : it->second)
            if (para_comparar(a) == del_artista) return true;
        return false;
    }

    // The week's chart; a week that cannot be read holds what was read of it (usually nothing),
    // and is not asked for again.
    const Grafico& grafico(size_t semana) {
        std::optional<Grafico>& g = leidos_[semana];
        if (g) return *g;
        g.emplace();
        const char* metodo = discos_ ? "user.getweeklyalbumchart" : "user.getweeklyartistchart";
        const char* lista = discos_ ? "weeklyalbumchart" : "weeklyartistchart";
        const auto& [desde, hasta] = (*semanas_)[semana];
        try {
            Json r = _pedir(cfg_, metodo,
                            {{"from", std::to_string(desde)}, {"to", std::to_string(hasta)}});
            por_fila(r, lista, discos_ ? "album" : "artist", [&](const Json& fila) {
                std::vector<std::string>& artistas = (*g)[para_comparar(_texto(fila, "name"))];
                if (!discos_) return;
                const Json& a = miembro(fila, "artist");
                std::string nombre = _texto(a, "#text");
                if (nombre.empty()) nombre = _texto(a, "name");
                artistas.push_back(std::move(nombre));
            });
        } catch (const std::exception&) {
        }
        return *g;
    }

    const Config& cfg_;
    bool discos_;
    std::optional<std::vector<std::pair<long long, long long>>> semanas_;
    std::vector<std::optional<Grafico>> leidos_;
};

struct Hallazgo {
    Json fila;
    long long reproducciones;
    long long desde;
};

// The most played item of the 12-month list first heard within the last year, if any.
std::optional<Hallazgo> nuevo_este_anio(const Config& cfg, bool discos) {
    const char* metodo = discos ? "user.gettopalbums" : "user.gettopartists";
    const char* a = discos ? "topalbums" : "topartists";
    const char* b = discos ? "album" : "artist";
    auto identidad = [discos](const Json& fila) {
        return discos ? _texto(_en(fila, "artist"), "name") + "|" + _texto(fila, "name")
                      : _texto(fila, "name");
    };
    auto anio = _filas(_pedir(cfg, metodo, {{"period", "12month"}, {"limit", "200"}}), a, b);
    auto total = _filas(
        _pedir(cfg, metodo, {{"period", "overall"}, {"limit", discos ? "400" : "1000"}}), a, b);
    std::map<std::string, long long> de_siempre;
    for (const auto& fila : total) de_siempre[identidad(fila)] = _entero(_en(fila, "playcount"));

    std::vector<std::pair<long long, const Json*>> candidatos;
    for (const auto& fila : anio) {
        const long long n = _entero(_en(fila, "playcount"));
        auto it = de_siempre.find(identidad(fila));
        const long long global = it == de_siempre.end() ? n : it->second;
        if (global == 0) continue;
        if (100 * n >= 95 * global) candidatos.emplace_back(n, &fila);
    }
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    const long long limite = ahora() - UN_ANIO;
    Graficos graficos(cfg, discos);
    for (size_t i = 0; i < candidatos.size() && i < 5; ++i) {
        const Json& fila = *candidatos[i].second;
        auto fecha =
            discos ? graficos.primera(_texto(_en(fila, "artist"), "name"), _texto(fila, "name"))
                   : graficos.primera(_texto(fila, "name"), "");
        if (fecha && *fecha >= limite) return Hallazgo{fila, candidatos[i].first, *fecha};
    }
    return std::nullopt;
}

std::optional<ItemNuevo> desde_cache(const std::string& clave) {
    auto d = _vigente(clave);
    if (!d) return std::nullopt;
    try {
        return d->get<ItemNuevo>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

int hora_local(long long t) {
    return hora_local::desglosar(static_cast<std::time_t>(t)).tm_hour;
}

}  // namespace

std::vector<std::pair<long long, long long>> _semanas(const Config& cfg, long long ahora_s) {
    std::vector<std::pair<long long, long long>> semanas;
    for (const auto& fila :
         _filas(_pedir(cfg, "user.getweeklychartlist"), "weeklychartlist", "chart")) {
        const long long desde = _entero(_en(fila, "from")), hasta = _entero(_en(fila, "to"));
        if (hasta >= ahora_s - UN_ANIO) semanas.emplace_back(desde, hasta);
    }
    return semanas;
}

std::optional<long long> primera_escucha(const Config& cfg, const std::string& nombre,
                                         const std::optional<std::string>& album) {
    return Graficos(cfg, album.has_value()).primera(nombre, album.value_or(""));
}

std::optional<ItemNuevo> artista_nuevo(const Config& cfg) {
    if (auto c = desde_cache("artista_nuevo")) return c;
    std::optional<ItemNuevo> item;
    if (auto h = nuevo_este_anio(cfg, false)) {
        const std::string nombre = _texto(h->fila, "name");
        if (auto foto = foto_de_banda(nombre, &cfg))
            item = ItemNuevo{nombre, "", h->reproducciones, h->desde, *foto};
    }
    _guardar("artista_nuevo", item ? Json(*item) : Json(nullptr));
    return item;
}

std::optional<ItemNuevo> disco_nuevo(const Config& cfg) {
    if (auto c = desde_cache("disco_nuevo")) return c;
    std::optional<ItemNuevo> item;
    if (auto h = nuevo_este_anio(cfg, true)) {
        if (auto arte = _grande(_en(h->fila, "image")))
            item = ItemNuevo{_texto(_en(h->fila, "artist"), "name"), _texto(h->fila, "name"),
                             h->reproducciones, h->desde, *arte};
    }
    _guardar("disco_nuevo", item ? Json(*item) : Json(nullptr));
    return item;
}

Horarios _histograma(const std::vector<long long>& cuentas, std::optional<long long> desde) {
    Horarios h;
    for (long long c : cuentas) h.total += c;
    const long long t = h.total == 0 ? 1 : h.total;
    for (int hora = 0; hora < 24; ++hora) {
        const long long c = hora < static_cast<int>(cuentas.size()) ? cuentas[hora] : 0;
        // 100c/t rounded to nearest, halves to even, in integers.
        long long q = 100 * c / t, r = 100 * c % t;
        if (2 * r > t || (2 * r == t && q % 2 == 1)) ++q;
        h.franjas.push_back({hora, c, static_cast<int>(q)});
    }
    h.desde = desde;
    return h;
}

Horarios horarios(const Config& cfg, const Avisar& avisar) {
    if (auto d = _vigente("horarios")) {
        try {
            Horarios h = d->get<Horarios>();
            if (h.franjas.size() == 24) return h;
        } catch (const std::exception&) {
        }
    }
    std::vector<long long> cuentas(24, 0);
    std::optional<long long> desde;
    for (int pagina = 1; pagina <= PAGINAS_HORARIOS; ++pagina) {
        if (avisar) avisar(pagina, PAGINAS_HORARIOS, "");
        auto pedir = [&] {
            return _pedir(cfg, "user.getrecenttracks",
                          {{"limit", "200"}, {"page", std::to_string(pagina)}});
        };
        Json r;
        try {
            r = pedir();
        } catch (const std::exception&) {
            reloj::dormir(1.5);
            try {
                r = pedir();
            } catch (const std::exception&) {
                break;
            }
        }
        auto filas = _filas(r, "recenttracks", "track");
        for (const auto& fila : filas) {
            Json fecha = _en(fila, "date");
            if (fecha.is_null()) continue;
            long long t;
            try {
                t = _entero(_en(fecha, "uts"));
            } catch (const std::exception&) {
                continue;  // a play without a readable time cannot be placed on the clock
            }
            ++cuentas[hora_local(t)];
            if (!desde || t < *desde) desde = t;
        }
        if (filas.size() < 200) break;
    }
    Horarios h = _histograma(cuentas, desde);
    _guardar("horarios", Json(h));
    return h;
}

}  // namespace lastfm_datos
