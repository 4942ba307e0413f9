/*
 * Answers each question about listening by reading `servicio` afresh on every call, with no state
 * kept here. A missing or unknown `servicio` is treated as Last.fm, because only two exact texts
 * select anything else. Spotify's list records are copied into the item types of `lastfm_datos`,
 * so callers see one shape whichever service answered. The rotation filter rests on a single table
 * of types and periods per service, which the key check consults and the list filter applies
 * through it.
 */
#include "listening/datos.hpp"

#include <algorithm>

#include "listening/reproductor_local.hpp"
#include "listening/spotify.hpp"

namespace datos {

// The type is tested before the text is taken, so a number or a null counts as not Spotify, just
// as a missing key does. The match is exact: "Spotify" with a capital does not count.
bool es_spotify(const Config& cfg) {
    auto it = cfg.find("servicio");
    return it != cfg.end() && it->is_string() && it->get<std::string>() == "spotify";
}

bool es_sistema(const Config& cfg) {
    auto it = cfg.find("servicio");
    return it != cfg.end() && it->is_string() && it->get<std::string>() == "sistema";
}

std::vector<ItemDisco> top_discos(const Config& cfg, const std::string& periodo, int n) {
    if (es_sistema(cfg)) return {};
    if (!es_spotify(cfg)) return lastfm_datos::top_discos(cfg, periodo, n);
    std::vector<ItemDisco> lista;
    // The braces fill ItemDisco by position, so the order here must follow the order of its
    // fields.
    for (const auto& x : spotify::top_discos(cfg, periodo, n))
        lista.push_back({x.artista, x.album, x.reproducciones, x.arte});
    return lista;
}

std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n) {
    if (es_sistema(cfg)) return {};
    if (!es_spotify(cfg)) return lastfm_datos::top_bandas(cfg, periodo, n);
    std::vector<ItemBanda> lista;
    for (const auto& x : spotify::top_bandas(cfg, periodo, n))
        lista.push_back({x.artista, x.reproducciones, x.arte});
    return lista;
}

namespace {

// Serves the style list and the text list of bands alike, since the Spotify side returns the same
// type for both.
std::vector<ItemEstilo> estilos(const std::vector<spotify::ItemEstilo>& de_spotify) {
    std::vector<ItemEstilo> lista;
    for (const auto& x : de_spotify) lista.push_back({x.estilo, x.peso});
    return lista;
}

}  // namespace

std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n) {
    if (es_sistema(cfg)) return {};
    if (!es_spotify(cfg)) return lastfm_datos::top_bandas_texto(cfg, periodo, n);
    return estilos(spotify::top_bandas_texto(cfg, periodo, n));
}

std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar) {
    if (es_sistema(cfg)) return {};
    if (!es_spotify(cfg)) return lastfm_datos::top_estilos(cfg, periodo, n, avisar);
    return estilos(spotify::top_estilos(cfg, periodo, n, avisar));
}

// `avisar` reaches only the local player; the Spotify branch does not use it.
std::optional<Sonando> sonando(const Config& cfg, const reproductor_local::Avisar& avisar) {
    if (es_sistema(cfg)) return reproductor_local::sonando(avisar);
    if (!es_spotify(cfg)) return std::nullopt;
    return spotify::sonando(cfg);
}

std::optional<Tema> top_tema(const Config& cfg, const std::string& periodo) {
    if (es_spotify(cfg) || es_sistema(cfg)) return std::nullopt;
    return lastfm_datos::top_tema(cfg, periodo);
}

std::optional<ItemNuevo> artista_nuevo(const Config& cfg) {
    if (es_spotify(cfg) || es_sistema(cfg)) return std::nullopt;
    return lastfm_datos::artista_nuevo(cfg);
}

std::optional<ItemNuevo> disco_nuevo(const Config& cfg) {
    if (es_spotify(cfg) || es_sistema(cfg)) return std::nullopt;
    return lastfm_datos::disco_nuevo(cfg);
}

Horarios horarios(const Config& cfg, const Avisar& avisar) {
    if (es_spotify(cfg) || es_sistema(cfg)) return {};
    return lastfm_datos::horarios(cfg, avisar);
}

std::optional<std::pair<std::set<std::string>, std::set<std::string>>> limitaciones(
    const Config& cfg) {
    // This computer's player keeps no history: no summary wallpaper can be made from it.
    if (es_sistema(cfg)) return std::make_pair(std::set<std::string>(), std::set<std::string>());
    // Nothing here means "no limits", while the pair of empty sets above means "no key is
    // allowed". `permitido` depends on that difference, so the two must not be merged.
    if (!es_spotify(cfg)) return std::nullopt;
    std::set<std::string> tipos(spotify::TIPOS_QUE_HAY.begin(), spotify::TIPOS_QUE_HAY.end());
    std::set<std::string> periodos(spotify::PERIODOS_QUE_HAY.begin(),
                                   spotify::PERIODOS_QUE_HAY.end());
    return std::make_pair(tipos, periodos);
}

bool permitido(const Config& cfg, const std::string& clave) {
    auto limites = limitaciones(cfg);
    if (!limites) return true;
    // Starting with one empty field keeps empty parts: "a||b" gives three fields and an empty key
    // gives one.
    std::vector<std::string> campos{""};
    for (char c : clave) {
        if (c == '|')
            campos.emplace_back();
        else
            campos.back() += c;
    }
    // The third field must be there but its content is not checked. A key with two or four fields
    // is refused, though under Last.fm even those have already passed above.
    return campos.size() == 3 && limites->first.count(campos[0]) &&
           limites->second.count(campos[1]);
}

std::vector<std::string> solo_lo_permitido(const Config& cfg,
                                           const std::vector<std::string>& claves) {
    std::vector<std::string> salida;
    for (const auto& c : claves)
        if (permitido(cfg, c)) salida.push_back(c);
    // Text order, not numeric: "a|b|10" comes before "a|b|9". Repeated keys stay repeated.
    std::sort(salida.begin(), salida.end());
    return salida;
}

}  // namespace datos
