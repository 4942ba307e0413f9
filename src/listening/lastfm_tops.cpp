// The top lists: albums, artists with a photo, artist names as words, and the top track.
#include <algorithm>

#include "listening/lastfm_interno.hpp"

namespace lastfm_datos {

namespace {

// For example, clave("discos", "7day", 10) gives "discos|7day|10". The count is the one asked for,
// not the one obtained, so a list cached for 10 does not answer a request for 20.
std::string clave(const char* tipo, const std::string& periodo, int n) {
    return std::string(tipo) + "|" + periodo + "|" + std::to_string(n);
}

// A fresh cached list, or nothing when absent, stale or not in the record form.
template <class T>
std::optional<std::vector<T>> en_cache(const std::string& k) {
    auto d = _vigente(k);
    // An empty array passes and counts as a hit, so a period without plays is not asked for again
    // while the entry is fresh.
    if (!d || !d->is_array()) return std::nullopt;
    try {
        // from_json throws on an element that is not an object; the list then counts as absent and
        // the caller's new request replaces it.
        return d->get<std::vector<T>>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <class T>
std::vector<T> guardar_lista(const std::string& k, const std::vector<T>& lista) {
    _guardar(k, Json(lista));
    return lista;
}

}  // namespace

std::vector<ItemDisco> top_discos(const Config& cfg, const std::string& periodo, int n) {
    const std::string k = clave("discos", periodo, n);
    if (auto c = en_cache<ItemDisco>(k)) return *c;
    // Rows without a cover are dropped below, so more are asked for than needed: 25 for n = 10,
    // and at most 400.
    Json r = _pedir(cfg, "user.gettopalbums",
                    {{"period", periodo}, {"limit", std::to_string(std::min(2 * n + 5, 400))}});
    std::vector<ItemDisco> lista;
    for (const auto& fila : _filas(r, "topalbums", "album")) {
        // Read before the row is filtered, and the loop does not stop at n, so a count that is not
        // a whole number fails the call in whichever row it comes, before anything is cached.
        const long long plays = _entero(_en(fila, "playcount"));
        auto arte = _grande(_en(fila, "image"));
        if (!arte || static_cast<int>(lista.size()) >= n) continue;
        lista.push_back({_texto(_en(fila, "artist"), "name"), _texto(fila, "name"), plays, *arte});
    }
    return guardar_lista(k, lista);
}

std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n) {
    const std::string k = clave("bandas", periodo, n);
    if (auto c = en_cache<ItemBanda>(k)) return *c;
    Json r = _pedir(cfg, "user.gettopartists",
                    {{"period", periodo}, {"limit", std::to_string(std::min(2 * n, 200))}});
    std::vector<ItemBanda> lista;
    for (const auto& fila : _filas(r, "topartists", "artist")) {
        // Stopping here, before foto_de_banda, avoids looking up photos for artists beyond the n
        // wanted.
        if (static_cast<int>(lista.size()) >= n) break;
        const std::string nombre = _texto(fila, "name");
        const long long plays = _entero(_en(fila, "playcount"));
        auto foto = foto_de_banda(nombre, &cfg);
        if (foto) lista.push_back({nombre, plays, *foto});
    }
    return guardar_lista(k, lista);
}

std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n) {
    const std::string k = clave("nombres", periodo, n);
    if (auto c = en_cache<ItemEstilo>(k)) return *c;
    Json r = _pedir(cfg, "user.gettopartists", {{"period", periodo}, {"limit", std::to_string(n)}});
    std::vector<ItemEstilo> lista;
    // Last.fm may send more rows than the limit asked for.
    for (const auto& fila : _filas(r, "topartists", "artist")) {
        if (static_cast<int>(lista.size()) >= n) break;
        const std::string nombre = _texto(fila, "name");
        const long long plays = _entero(_en(fila, "playcount"));
        // The play count travels in the weight field, so this list has the same record form as a
        // list of styles.
        if (!nombre.empty()) lista.push_back({nombre, static_cast<double>(plays)});
    }
    return guardar_lista(k, lista);
}

std::optional<Tema> top_tema(const Config& cfg, const std::string& periodo) {
    const std::string k = "tema|" + periodo;
    if (auto d = _vigente(k)) {
        if (d->is_array() && d->size() == 2 && (*d)[0].is_string() && (*d)[1].is_string())
            return Tema{(*d)[0].get<std::string>(), (*d)[1].get<std::string>()};
    }
    Json r = _pedir(cfg, "user.gettoptracks", {{"period", periodo}, {"limit", "1"}});
    auto filas = _filas(r, "toptracks", "track");
    std::optional<Tema> tema;
    if (!filas.empty())
        tema = Tema{_texto(_en(filas[0], "artist"), "name"), _texto(filas[0], "name")};
    // No track is stored as null, which _vigente reads as nothing, so the next call asks Last.fm
    // again; an empty list in the functions above is a hit instead.
    _guardar(k, tema ? Json::array({tema->first, tema->second}) : Json(nullptr));
    return tema;
}

}  // namespace lastfm_datos
