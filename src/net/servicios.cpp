// Service base addresses: built-in defaults, overridden key by key by `servicios.json`.
#include "net/servicios.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "foundation/json_archivo.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"

namespace servicios {

namespace {

const std::map<std::string, std::string>& de_fabrica() {
    static const std::map<std::string, std::string> d = {
        {"lastfm", "https://ws.audioscrobbler.com"},
        {"deezer", "https://api.deezer.com"},
        {"itunes", "https://itunes.apple.com"},
        {"musicbrainz", "https://musicbrainz.org"},
        {"coverartarchive", "https://coverartarchive.org"},
        {"wikidata", "https://query.wikidata.org"},
        {"spotify_cuentas", "https://accounts.spotify.com"},
        {"spotify_api", "https://api.spotify.com"},
    };
    return d;
}

// Callers append paths that begin with "/", so a slash kept here would double it. A text made of
// slashes alone ends up empty.
std::string sin_barra_final(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// What was loaded, and from which file: a change of data folder reloads by itself.
struct Cargado {
    std::filesystem::path archivo;
    std::map<std::string, std::string> direcciones;
};

// Guards `cargado`, which stays empty until the first `base` call and again after `recargar`.
std::mutex cerrojo;
std::optional<Cargado> cargado;

// Starts from the defaults, so the result holds every known key even when the file names only a
// few. An absent file is normal and is not logged.
std::map<std::string, std::string> leer(const std::filesystem::path& archivo) {
    std::map<std::string, std::string> d = de_fabrica();
    std::error_code ec;
    if (!std::filesystem::exists(archivo, ec)) return d;
    try {
        nlohmann::json j;
        std::string motivo;
        if (json_archivo::leer(archivo, j, &motivo) != json_archivo::Lectura::bien)
            throw std::runtime_error(motivo);
        std::map<std::string, std::string> propias;
        for (const auto& [clave, valor] : j.items()) {
            // This also passes over "plazo_pasada_s", a number that would otherwise fail the
            // string check below and discard the whole file.
            if (!d.count(clave)) continue;  // keys of other versions are left alone
            if (!valor.is_string() || valor.get<std::string>().empty())
                throw std::runtime_error("\"" + clave + "\" no es una dirección");
            propias[clave] = sin_barra_final(valor.get<std::string>());
        }
        // Reached only once every known key has passed its check: one bad address drops the good
        // ones too, and the defaults are used throughout.
        for (const auto& [k, v] : propias) d[k] = v;
    } catch (const std::exception& e) {
        registro::registrar("servicios.json no válido, se usan las direcciones de fábrica: " +
                            std::string(e.what()));
        return de_fabrica();
    }
    return d;
}

}  // namespace

std::string base(const std::string& clave) {
    if (!de_fabrica().count(clave)) throw std::invalid_argument("servicio desconocido: " + clave);
    std::filesystem::path archivo = rutas::de_datos("servicios.json");
    std::lock_guard<std::mutex> l(cerrojo);
    // Reading under the lock lets simultaneous first callers share one load. Only a changed path
    // triggers a reload; edits to the same file go unseen until `recargar`.
    if (!cargado || cargado->archivo != archivo) cargado = Cargado{archivo, leer(archivo)};
    return cargado->direcciones.at(clave);
}

// Reads the file afresh on each call, outside the cache and its lock.
double plazo_pasada_s() {
    nlohmann::json j;
    json_archivo::leer(rutas::de_datos("servicios.json"), j);
    const double s = json_archivo::numero_de(j, "plazo_pasada_s", PLAZO_PASADA_S);
    // 30 gives 30, while 0, -5 and 900 all give 240. NaN fails both comparisons and gives 240 as
    // well.
    return s > 0 && s < PLAZO_PASADA_S ? s : PLAZO_PASADA_S;
}

void recargar() {
    std::lock_guard<std::mutex> l(cerrojo);
    cargado.reset();
}

}  // namespace servicios
