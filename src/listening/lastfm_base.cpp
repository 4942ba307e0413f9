// The Last.fm request convention, reading its replies, and the JSON cache files.
#include <cctype>
#include <regex>

#include "foundation/cache_busqueda.hpp"
#include "foundation/claves.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/reloj.hpp"
#include "foundation/rutas.hpp"
#include "listening/lastfm_interno.hpp"
#include "net/servicios.hpp"

namespace lastfm_datos {

namespace {

std::string de_cfg(const Config& cfg, const char* clave) {
    return json_archivo::texto_de(cfg, clave);
}

}  // namespace

// ---- Cache files ----------------------------------------------------------------------

json_archivo::Cache _leer(const std::filesystem::path& ruta) {
    return json_archivo::leer_cache(ruta);
}

// Looks up a single entry, for callers that need one key and not the whole file.
std::optional<Cache> _buscar(const std::filesystem::path& ruta, const std::string& clave) {
    return json_archivo::buscar(ruta, clave);
}

// Callers pass an object holding just the entry they worked out, so this relies on merging:
// replacing the file would drop the other keys. A failed write is swallowed because the caller
// already has its result.
void _escribir(const std::filesystem::path& ruta, const Cache& d) {
    try {
        json_archivo::fusionar(ruta, d);
    } catch (const std::exception&) {
        // Not cached: asked again next time.
    }
}

// An empty result means "work it out again", whether the entry is missing, malformed, too old or
// holds null. Taking the time as a parameter lets the age be checked against a chosen moment.
std::optional<Json> _vigente(const std::string& clave, double ahora) {
    const std::optional<Cache> e = _buscar(rutas::de_datos("tops_lastfm.json"), clave);
    if (!e || !e->is_object()) return std::nullopt;
    auto c = e->find("cuando");
    // A missing or non-numeric time counts as 0, the distant past, so such an entry is stale by
    // any present-day clock.
    double cuando = c != e->end() && c->is_number() ? c->get<double>() : 0.0;
    // The limit is 6 * 3600 = 21600 seconds: an entry 21599 seconds old is served, one of exactly
    // 21600 is not.
    if (!(ahora - cuando < HORAS_VIGENCIA * 3600.0)) return std::nullopt;
    auto d = e->find("datos");
    // artista_nuevo and disco_nuevo store null when they find nothing; it reads here as no entry,
    // so the analysis runs again.
    if (d == e->end() || d->is_null()) return std::nullopt;
    return Json(*d);
}

std::optional<Json> _vigente(const std::string& clave) {
    return _vigente(clave, reloj::ahora());
}

// The exception leaves through the caller, so a caller that saves just before returning gives back
// no list either.
void _guardar(const std::string& clave, const Json& datos) {
    // Lists gathered after the pass ran out of time may lack what was cut off: not kept.
    if (http::plazo_vencido()) throw http::PlazoVencido();
    Cache entrada = Cache::object();
    entrada["cuando"] = reloj::ahora();
    entrada["datos"] = datos;
    _escribir(rutas::de_datos("tops_lastfm.json"), Cache{{clave, entrada}});
}

// ---- Requests -------------------------------------------------------------------------

Json _pedir(const Config& cfg, const std::string& metodo, const http::Pares& parametros) {
    http::Pares consulta = {{"method", metodo},
                            {"user", de_cfg(cfg, "usuario")},
                            {"api_key", de_cfg(cfg, "api_key")},
                            {"format", "json"}};
    // Appended, not merged: a name that repeats one of the four above would stand in the list
    // twice.
    consulta.insert(consulta.end(), parametros.begin(), parametros.end());
    http::Opciones op;
    op.cabeceras = {{"User-Agent", http::agente_producto()}};
    op.tiempo_s = 30;
    http::Respuesta r = http::get(servicios::base("lastfm") + "/2.0/", consulta, op);
    // Parsed before the status is looked at, but a failed parse is reported last: an HTML page
    // sent with status 502 should surface as an HTTP error, not as bad JSON.
    std::optional<Json> leido = json_archivo::analizar<Json>(r.cuerpo);
    // Last.fm sends its error object with a 4xx status (403 for a key it refuses): the object
    // says more than the status.
    if (leido && leido->is_object() && leido->contains("error")) {
        const Json& j = *leido;
        const Json& e = j["error"];
        // A string is taken as it is because dump() would put quotes around it; the number 6 and
        // the text "6" both become 6.
        std::string codigo = e.is_string() ? e.get<std::string>() : e.dump();
        throw std::runtime_error(claves::error_lastfm(codigo, _texto(j, "message")));
    }
    if (r.estado < 200 || r.estado > 299) {
        http::exigir_ok(r);  // 4xx and 5xx
        throw http::ErrorHttp(r.estado,
                              std::to_string(r.estado) + " Error: for url: " + r.url_final);
    }
    if (!leido) throw std::runtime_error("Last.fm: la respuesta no es JSON");
    Json& j = *leido;
    return j;
}

// ---- Reading replies ------------------------------------------------------------------

std::vector<Json> _lista(const Json& v) {
    if (v.is_array()) return std::vector<Json>(v.begin(), v.end());
    // Last.fm sends a list of one as the bare element, without the array around it.
    if (v.is_object()) return {v};
    return {};
}

// With a = "toptags" and b = "tag" this reads j["toptags"]["tag"]. A missing or mistyped level
// gives no rows instead of an exception, so callers can't tell it from an empty list.
std::vector<Json> _filas(const Json& j, const char* a, const char* b) {
    if (!j.is_object()) return {};
    auto ia = j.find(a);
    if (ia == j.end() || !ia->is_object()) return {};
    auto ib = ia->find(b);
    return ib == ia->end() ? std::vector<Json>{} : _lista(*ib);
}

// Last.fm often sends numbers as text. Null, which is what _en gives for an absent member, counts
// as 0; " 42 " gives 42; "", "abc" and "4.5" throw.
long long _entero(const Json& v) {
    if (v.is_null()) return 0;
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        size_t i = 0, n = s.size();
        while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
        // Index of the first digit, past one optional sign: 1 for "-12". A lone "-" leaves no
        // digits and is refused.
        size_t d = i + (i < n && (s[i] == '-' || s[i] == '+'));
        bool ok = d < n && d - i <= 1;
        for (size_t k = d; ok && k < n; ++k) ok = s[k] >= '0' && s[k] <= '9';
        // Eighteen digits always fit in a long long, so stoll cannot overflow here; longer text
        // falls through to the exception.
        if (ok && n - d <= 18) return std::stoll(s.substr(i, n - i));
    }
    if (v.is_number_float()) {
        double x = v.get<double>();
        if (x == static_cast<double>(static_cast<long long>(x))) return static_cast<long long>(x);
    }
    throw std::runtime_error("Last.fm: número no válido: " + v.dump());
}

// Null for anything absent lets calls be nested, as in _texto(_en(fila, "artist"), "name"),
// without checking each level.
Json _en(const Json& j, const char* clave) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(clave);
    return it == j.end() ? Json(nullptr) : *it;
}

std::string _texto(const Json& j, const char* clave) {
    return json_archivo::texto_de(j, clave);
}

// Keeps the last non-empty address, since Last.fm lists its image sizes from small to large.
std::optional<std::string> _grande(const Json& imagenes) {
    std::optional<std::string> ultima;
    for (const auto& im : _lista(imagenes)) {
        std::string t = _texto(im, "#text");
        if (!t.empty()) ultima = t;
    }
    if (!ultima) return std::nullopt;
    static const std::regex TAMANO(R"(/i/u/\d+x\d+/)");
    // "/i/u/300x300/x.png" becomes "/i/u/770x0/x.png"; an address without such a size segment is
    // returned unchanged.
    return std::regex_replace(*ultima, TAMANO, "/i/u/770x0/");
}

}  // namespace lastfm_datos
