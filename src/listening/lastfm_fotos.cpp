// Artist photos: Deezer's artist search, Last.fm album titles to tell namesakes apart, and the
// cover resolver as the last resort. Kept for good in fotos_artista.json.
#include <algorithm>

#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"
#include "listening/lastfm_interno.hpp"
#include "metadata/fuentes.hpp"
#include "net/servicios.hpp"

namespace lastfm_datos {

namespace {

std::filesystem::path archivo() {
    return rutas::de_datos("fotos_artista.json");
}

http::Opciones opciones_deezer() {
    http::Opciones op;
    op.cabeceras = {{"User-Agent", http::agente_producto()}};
    op.tiempo_s = 20;
    return op;
}

// Deezer GET; raises when Deezer did not answer: no reply, a status other than 2xx, a body that
// is not JSON, or the error object it sends with status 200 (quota exceeded, "no data").
Json deezer(const std::string& ruta, const http::Pares& consulta) {
    auto r = http::get(servicios::base("deezer") + ruta, consulta, opciones_deezer());
    http::exigir_ok(r);
    std::optional<Json> j = json_archivo::analizar<Json>(r.cuerpo);
    if (!j) throw std::runtime_error("Deezer: la respuesta no es JSON");
    if (j->is_object() && j->contains("error"))
        throw std::runtime_error("Deezer: error " + (*j)["error"].dump());
    return std::move(*j);
}

long long fans(const Json& c) {
    Json f = _en(c, "nb_fan");
    return f.is_number() ? f.get<long long>() : 0;
}

// Deezer's grey placeholder: the digest of nothing, or (older form) an empty hash segment.
bool es_vacia(const std::string& url) {
    return url.find(DEEZER_VACIO) != std::string::npos ||
           url.find("/images/artist//") != std::string::npos;
}

std::vector<std::string> _albumes_lastfm(const Config* cfg, const std::string& nombre) {
    std::vector<std::string> titulos;
    if (!cfg) return titulos;
    try {
        Json r = _pedir(*cfg, "artist.gettopalbums",
                        {{"artist", nombre}, {"limit", "8"}, {"autocorrect", "1"}});
        for (const auto& a : _filas(r, "topalbums", "album")) {
            std::string t = _texto(a, "name");
            if (!t.empty()) titulos.push_back(t);
        }
    } catch (const http::PlazoVencido&) {
        throw;  // out of time: no photo is chosen (nor cached) from half the facts
    } catch (const std::exception&) {
        titulos.clear();
    }
    return titulos;
}

std::vector<std::string> _albumes_deezer(const Json& id) {
    std::vector<std::string> titulos;
    try {
        std::string texto = id.is_string() ? id.get<std::string>() : id.dump();
        Json r = deezer("/artist/" + http::codificar(texto) + "/albums", {{"limit", "100"}});
        for (const auto& a : _lista(_en(r, "data"))) titulos.push_back(_texto(a, "title"));
    } catch (const http::PlazoVencido&) {
        throw;  // out of time: no photo is chosen (nor cached) from half the facts
    } catch (const std::exception&) {
        titulos.clear();
    }
    return titulos;
}

Json _elegir_en_deezer(const std::vector<Json>& candidatos, const std::string& nombre,
                       const Config* cfg) {
    if (candidatos.size() == 1) return candidatos[0];
    std::vector<std::string> referencias = _albumes_lastfm(cfg, nombre);
    std::vector<Json> orden = candidatos;
    std::stable_sort(orden.begin(), orden.end(),
                     [](const Json& a, const Json& b) { return fans(a) > fans(b); });
    if (!referencias.empty()) {
        for (const auto& c : orden) {
            for (const auto& titulo : _albumes_deezer(_en(c, "id"))) {
                bool coincide = std::any_of(
                    referencias.begin(), referencias.end(),
                    [&](const std::string& ref) { return fuentes::sim(ref, titulo) >= 0.85; });
                if (coincide) return c;
            }
        }
    }
    return orden.front();
}

}  // namespace

std::optional<std::string> foto_de_banda(const std::string& nombre, const Config* cfg) {
    if (const std::optional<Cache> e = _buscar(archivo(), nombre)) {
        if (e->is_string() && !e->get<std::string>().empty()) return e->get<std::string>();
        return std::nullopt;
    }
    std::string url;
    try {
        Json r = deezer("/search/artist", {{"q", nombre}, {"limit", "10"}});
        std::vector<Json> candidatos;
        for (const auto& a : _lista(_en(r, "data")))
            if (fuentes::sim(_texto(a, "name"), nombre) >= fuentes::MIN_ARTISTA)
                candidatos.push_back(a);
        if (!candidatos.empty()) {
            Json elegido = _elegir_en_deezer(candidatos, nombre, cfg);
            url = _texto(elegido, "picture_xl");
            if (url.empty()) url = _texto(elegido, "picture_big");
        }
    } catch (const std::exception&) {
        return std::nullopt;  // asked again next time
    }
    if (es_vacia(url)) url.clear();
    if (url.empty()) {
        try {
            bool caido = false;
            if (auto meta = fuentes::resolver(nombre, "", &caido)) url = meta->arte;
            if (caido) return std::nullopt;  // a failed catalogue is not a missing photo
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    _escribir(archivo(), Cache{{nombre, url.empty() ? Cache(nullptr) : Cache(url)}});
    if (url.empty()) return std::nullopt;
    return url;
}

}  // namespace lastfm_datos
