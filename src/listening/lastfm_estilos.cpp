// Genre tags of artists and the weighted styles of a period for the genre word cloud.
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "listening/lastfm_interno.hpp"

namespace lastfm_datos {

namespace {

// Words shown in capitals.
const std::set<std::string> SIGLAS = {"uk",  "ebm", "edm",  "emo", "idm",
                                      "rnb", "usa", "jpop", "kpop"};

// Tags that are not styles.
const std::set<std::string> BASURA = {"sad",
                                      "epic",
                                      "live",
                                      "love",
                                      "chill",
                                      "cover",
                                      "music",
                                      "relax",
                                      "vinyl",
                                      "awesome",
                                      "spotify",
                                      "chillout",
                                      "favorite",
                                      "beautiful",
                                      "favorites",
                                      "favourite",
                                      "favourites",
                                      "melancholy",
                                      "soundtrack",
                                      "my music",
                                      "check out",
                                      "seen live",
                                      "albums i own",
                                      "male vocalist",
                                      "male vocalists",
                                      "female vocalist",
                                      "female vocalists",
                                      "singer-songwriter",
                                      "under 2000 listeners"};

// Places and nationalities.
const std::set<std::string> GENTILICIOS = {
    "swedish",   "japanese",    "american",    "british", "english",    "canadian",    "icelandic",
    "german",    "french",      "norwegian",   "finnish", "australian", "scottish",    "irish",
    "italian",   "spanish",     "russian",     "polish",  "danish",     "dutch",       "belgian",
    "argentine", "argentinian", "brazilian",   "chilean", "mexican",    "uruguayan",   "greek",
    "turkish",   "israeli",     "korean",      "chinese", "texas",      "usa",         "uk",
    "argentina", "japan",       "iceland",     "sweden",  "germany",    "france",      "canada",
    "norway",    "finland",     "brasil",      "brazil",  "chile",      "mexico",      "uruguay",
    "spain",     "italy",       "russia",      "poland",  "australia",  "new zealand", "scotland",
    "ireland",   "england",     "netherlands", "denmark", "belgium",    "greece",      "israel"};

// Full Unicode lower case (ICU's root rules): "ÉLECTRO" -> "électro".
std::string minusculas(const std::string& s) {
    // The root locale keeps the result independent of the system's language: under Turkish rules
    // "IDM" would start with a dotless i and miss its entry in SIGLAS.
    std::string salida;
    icu::UnicodeString::fromUTF8(s).toLower(icu::Locale::getRoot()).toUTF8String(salida);
    return salida;
}

// Trimmed and in full lower case (Unicode), the key under which a style's weight adds up.
std::string clave_de(const std::string& tag) {
    std::string t = texto::sin_blancos_extremos(tag);
    return minusculas(t);
}

// Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx): "café"
// has 5 bytes and gives 4.
size_t caracteres(const std::string& s) {
    return std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; });
}

std::filesystem::path archivo() {
    return rutas::de_datos("tags_artista.json");
}

}  // namespace

// The tag is trimmed and lowered first, so " Seen Live" is caught by "seen live". Entries added to
// BASURA or GENTILICIOS must therefore be in lower case, or they will not match.
bool _es_estilo(const std::string& tag) {
    const std::string t = clave_de(tag);
    // 26 characters still pass, 27 do not; counting characters instead of bytes keeps accented or
    // non-Latin tags from being cut sooner.
    if (t.empty() || caracteres(t) > 26) return false;
    if (BASURA.count(t) || GENTILICIOS.count(t)) return false;
    // Anchored at both ends: "80s", "1990s" and "1984" are dropped, "80s pop" stays.
    static const std::regex DECADA(R"(^\d{2,4}s?$)");
    // The closing space asks for a further word: "bands i like" is dropped, while "band" alone or
    // "bandas sonoras" stays.
    static const std::regex PALABRA(R"(^(albums?|bands?|artists?) )");
    return !std::regex_search(t, DECADA) && !std::regex_search(t, PALABRA);
}

// Capitalises piece by piece, cutting at spaces and hyphens and keeping them where they were: "uk
// garage" gives "UK Garage", "synth-pop" gives "Synth-Pop".
std::string _presentable(const std::string& tag) {
    const std::string t = texto::sin_blancos_extremos(tag);
    std::string salida, pieza;
    auto volcar = [&] {
        if (pieza.empty()) return;
        std::string bajo = minusculas(pieza);
        // The whole piece must match: "kpop" becomes "KPOP", but "k-pop" is two pieces and becomes
        // "K-Pop".
        if (SIGLAS.count(bajo)) {
            salida += texto::mayusculas(pieza);
        } else {
            // The "é" of "électro" takes two bytes; passing just the first to mayusculas would
            // split the character.
            size_t primera = 1;  // bytes of the first UTF-8 character
            while (primera < bajo.size() && (bajo[primera] & 0xC0) == 0x80) ++primera;
            salida += texto::mayusculas(bajo.substr(0, primera)) + bajo.substr(primera);
        }
        pieza.clear();
    };
    for (char c : t) {
        if (c == ' ' || c == '-') {
            volcar();
            salida += c;
        } else {
            pieza += c;
        }
    }
    // The last piece has no separator after it to flush it; without this call "dream pop" would
    // come out as "Dream ".
    volcar();
    return salida;
}

// A cached array is final even when empty, so an artist without tags is asked for once. A failed
// request also gives an empty list, but leaves nothing in the cache.
std::vector<Tag> tags_de(const Config& cfg, const std::string& artista) {
    if (std::optional<Cache> e = _buscar(archivo(), artista); e && e->is_array()) {
        std::vector<Tag> tags;
        // Malformed pairs are skipped one by one, so a damaged entry still yields its readable
        // tags.
        for (const auto& par : *e)
            if (par.is_array() && par.size() == 2 && par[0].is_string() && par[1].is_number())
                tags.emplace_back(par[0].get<std::string>(), par[1].get<long long>());
        return tags;
    }
    std::vector<Tag> tags;
    try {
        Json r = _pedir(cfg, "artist.gettoptags", {{"artist", artista}, {"autocorrect", "1"}});
        auto filas = _filas(r, "toptags", "tag");
        // The limit is on rows looked at, not on tags kept: a row with count 0 uses up one of the
        // 12 places.
        for (size_t i = 0; i < filas.size() && i < 12; ++i) {
            long long cuenta = _entero(_en(filas[i], "count"));
            if (cuenta > 0) tags.emplace_back(_texto(filas[i], "name"), cuenta);
        }
    } catch (const std::exception&) {
        // In top_estilos an artist that fails here simply adds no weight, and the rest of the list
        // goes on.
        return {};  // asked again next time
    }
    Json lista = Json::array();
    for (const auto& [nombre, cuenta] : tags) lista.push_back(Json::array({nombre, cuenta}));
    // Stored under the name as it was asked for, even if Last.fm corrected it, because the lookup
    // above uses that same name.
    _escribir(archivo(), Cache{{artista, lista}});
    return tags;
}

std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar) {
    // n is part of the key because the stored list is already cut to n: a list saved for 10 styles
    // could not serve a request for 50.
    const std::string k = "estilos|" + periodo + "|" + std::to_string(n);
    if (auto d = _vigente(k); d && d->is_array()) {
        // A cached list that no longer converts is ignored and worked out again.
        try {
            return d->get<std::vector<ItemEstilo>>();
        } catch (const std::exception&) {
        }
    }
    // Not caught, unlike a failure in tags_de: without the artists there is nothing to weigh, so
    // the error goes to the caller.
    Json r = _pedir(cfg, "user.gettopartists",
                    {{"period", periodo}, {"limit", std::to_string(ARTISTAS_PARA_ESTILOS)}});
    auto filas = _filas(r, "topartists", "artist");
    // Weights in hundredths (plays x count), exact integers: ties and ranks do not depend on
    // the order in which floating-point sums were made.
    std::vector<std::pair<std::string, long long>> pesos;
    // Maps each style's key to its index in pesos, which itself stays in the order the styles were
    // first met.
    std::map<std::string, size_t> posicion;
    for (size_t i = 0; i < filas.size(); ++i) {
        const std::string nombre = _texto(filas[i], "name");
        const long long plays = _entero(_en(filas[i], "playcount"));
        if (avisar) avisar(static_cast<int>(i + 1), static_cast<int>(filas.size()), nombre);
        for (const auto& [tag, cuenta] : tags_de(cfg, nombre)) {
            if (!_es_estilo(tag)) continue;
            const std::string clave = clave_de(tag);
            // emplace leaves an existing key alone and returns its index. For a new key,
            // pesos.size() is the index its element is about to take, so the append must follow
            // before anything else is added to pesos.
            auto [it, nuevo] = posicion.emplace(clave, pesos.size());
            if (nuevo) pesos.emplace_back(clave, 0);
            // 40 plays of an artist whose tag has count 75 add 3000, which ends up as a weight of
            // 30.
            pesos[it->second].second += plays * cuenta;
        }
    }
    // A stable sort leaves styles of equal weight in the order they were first met, so the same
    // replies give the same list.
    std::stable_sort(pesos.begin(), pesos.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<ItemEstilo> lista;
    // The division by 100 comes after ranking, so it cannot affect the order. An n of zero or less
    // gives an empty list.
    for (size_t i = 0; i < pesos.size() && static_cast<int>(i) < n; ++i)
        lista.push_back({_presentable(pesos[i].first), static_cast<double>(pesos[i].second) / 100});
    // If time ran out while tags were being read, this throws, so a list weighed from only some of
    // the artists is neither stored nor returned.
    _guardar(k, Json(lista));
    return lista;
}

}  // namespace lastfm_datos
