/*
 * Works out the countries of a band and gives them as one uppercase text such as "ARGENTINA /
 * URUGUAY". A cache keyed by language and artist is read first; on a miss the artist is searched
 * in MusicBrainz, and then Wikidata, the band's members and the artist's own country are tried in
 * that order until one gives a list. MusicBrainz requests go through one paced retry loop, while
 * Wikidata is asked directly. Failures stay inside: the caller gets an empty text, which is not
 * stored if a failure was noted.
 */
#include "metadata/paises.hpp"

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>

#include "foundation/cache_busqueda.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/numeros.hpp"
#include "foundation/reloj.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "metadata/campos.hpp"
#include "metadata/opciones.hpp"
#include "metadata/ritmo.hpp"
#include "net/servicios.hpp"

namespace paises {

namespace {

using campos::json;
using campos::sub;
using campos::txt;

constexpr const char* ARCHIVO = "paises.json";
// Seconds slept after each failed attempt; the number of entries is also the number of attempts.
constexpr double ESPERAS[] = {2, 5, 10};

ritmo::Ritmo& reloj() {
    static ritmo::Ritmo r(1.1);
    return r;
}

// The language code goes into a SPARQL text, so only the shape of a language tag is accepted.
bool idioma_valido(const std::string& i) {
    // The whole text must match: "es" and "pt-BR" pass, while "e" or anything with quotes, blanks
    // or braces does not.
    static const std::regex forma(R"([A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*)");
    return std::regex_match(i, forma);
}

// The search resumes after the inserted text, so a replacement that contains `que` is not replaced
// again and the loop ends. `que` must not be empty.
std::string reemplazar(std::string s, const std::string& que, const std::string& por) {
    for (size_t p = s.find(que); p != std::string::npos; p = s.find(que, p + por.size()))
        s.replace(p, que.size(), por);
    return s;
}

struct Artista {
    bool hallado = false;
    std::string id;
    bool persona = false;
    std::string pais;
    std::string qid;
};

// Countries counted in first-met order, then ordered by count (stable).
struct Conteo {
    std::vector<std::pair<std::string, long long>> filas;
    // With `maximo` a repeated key keeps its highest count, otherwise counts add up: 3 and then 2
    // for the same country give 3 or 5.
    void sumar(const std::string& clave, long long n, bool maximo) {
        for (auto& [k, c] : filas)
            if (k == clave) {
                c = maximo ? std::max(c, n) : c + n;
                return;
            }
        filas.emplace_back(clave, n);
    }
    void ordenar() {
        std::stable_sort(filas.begin(), filas.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
};

// One MusicBrainz request, paced, with up to three attempts.
json _mb(const std::string& ruta, http::Pares consulta) {
    consulta.emplace_back("fmt", "json");
    std::string fallo;
    for (const double espera : ESPERAS) {
        // Out of time, neither the pacing wait nor a retry and its wait: the pass ends now.
        if (http::plazo_vencido()) throw http::PlazoVencido();
        reloj().esperar_turno();
        try {
            const http::Respuesta r = http::get(servicios::base("musicbrainz") + "/ws/2" + ruta,
                                                consulta, peticiones::opciones(30));
            const long e = r.estado;
            if (e == 503 || e == 502 || e == 504 || e == 429)
                throw std::runtime_error(std::to_string(e) + " de MusicBrainz");
            // Every status outside 200-299 is thrown to the handler below, so it is retried just
            // like a network error or a reply that is not JSON.
            if (e < 200 || e >= 300)
                throw std::runtime_error(std::to_string(e) + " de MusicBrainz");
            json j = campos::leer(r.cuerpo);
            if (j.is_discarded()) throw std::runtime_error("respuesta no JSON de MusicBrainz");
            return j;
        } catch (const http::PlazoVencido&) {
            // Has to leave at once: taken by the general handler, running out of time would count
            // as one more failed attempt and be followed by a sleep.
            throw;
        } catch (const std::exception& ex) {
            fallo = ex.what();
        }
        reloj::dormir(espera);
    }
    throw std::runtime_error(fallo);
}

}  // namespace

// Drops parenthesised parts and outer blanks, then looks the name up without accents in the table
// of short names; a name not listed there keeps its accents.
std::string _limpiar(const std::string& nombre) {
    static const std::regex parentesis(R"(\s*\([^)]*\))");
    std::string r = texto::sin_blancos_extremos(std::regex_replace(nombre, parentesis, ""));
    const auto it = ACORTAR.find(texto::sin_acentos(r));
    return it == ACORTAR.end() ? r : it->second;
}

namespace {

// The country of a MusicBrainz artist: its ISO code, else an area of type Country; a city or
// region never counts.
std::string _pais_de(const json& a) {
    const auto it = ISO.find(txt(a, "country"));
    if (it != ISO.end()) return it->second;
    const json& area = sub(a, "area");
    if (txt(area, "type") == "Country" && !txt(area, "name").empty())
        return _limpiar(txt(area, "name"));
    return {};
}

// Raises when a search fails (after its retries).
Artista _buscar_artista(const std::string& artista) {
    std::string t = artista;
    for (char& c : t)
        if (std::string_view("+-&|!(){}[]^\"~*?:\\/").find(c) != std::string_view::npos) c = ' ';
    t = texto::sin_blancos_extremos(t);
    // Made from the name as asked, not from `t`, so that a name with punctuation can still equal
    // the catalogue's spelling exactly.
    const std::string pedido = texto::sin_acentos(artista);

    // An equal name, accents aside, scores 1. Otherwise the search's own score is brought to the
    // same scale, whether it comes as a number or as text: 90 gives 0.9.
    auto parecido = [&](const json& c) {
        if (texto::sin_acentos(txt(c, "name")) == pedido) return 1.0;
        const json& s = sub(c, "score");
        if (s.is_number()) return s.get<double>() / 100;
        if (s.is_string()) {
            if (const auto v = numeros::leer_decimal(s.get<std::string>())) return *v / 100;
        }
        return 0.0;
    };

    Artista a;
    const json* tomado = nullptr;
    // Declared outside the loop because `tomado` points into it after the break.
    json respuesta;
    // The exact phrase goes first; the looser search by words is made only when the phrase gives
    // nobody good enough.
    for (const std::string& q : {"artist:\"" + t + "\"", "artist:(" + t + ")"}) {
        respuesta = _mb("/artist", {{"query", q}, {"limit", "5"}});
        const json* mejor = nullptr;
        double p_mejor = 0;
        for (const json& c : campos::lista(respuesta, "artists")) {
            const double p = parecido(c);
            if (!mejor || p > p_mejor) {
                mejor = &c;
                p_mejor = p;
            }
        }
        // A score of 85 is accepted and 84 is not.
        if (mejor && p_mejor >= 0.85) {
            tomado = mejor;
            break;
        }
    }
    if (!tomado) return a;

    a.hallado = true;
    a.id = campos::ident(sub(*tomado, "id"));
    a.persona = txt(*tomado, "type") == "Person";
    a.pais = _pais_de(*tomado);
    // Without an id neither the relations nor the members can be asked for, but the country found
    // above is still of use.
    if (a.id.empty()) return a;
    try {
        static const std::regex item(R"(^https?://(www\.|m\.)?wikidata\.org/wiki/(Q[0-9]+)$)");
        const json j = _mb("/artist/" + http::codificar(a.id), {{"inc", "url-rels"}});
        for (const json& rel : campos::lista(j, "relations")) {
            std::smatch m;
            const std::string res = txt(sub(rel, "url"), "resource");
            if (std::regex_match(res, m, item)) {
                a.qid = m[2];
                break;
            }
        }
    } catch (...) {
        // Without the item the other ways still apply.
    }
    return a;
}

// Raises when a query fails.
std::vector<std::string> _wikidata(const std::string& qid, const std::string& idioma) {
    json filas = json::array();
    // The three queries are alternatives: the first that returns rows is used and the rest are not
    // sent.
    for (const char* plantilla : {GRUPO, PERSONA, ORIGEN}) {
        const http::Respuesta r =
            http::get(servicios::base("wikidata") + "/sparql",
                      {{"query", consulta(plantilla, qid, idioma)}, {"format", "json"}},
                      peticiones::opciones(40));
        if (r.estado < 200 || r.estado >= 300)
            throw std::runtime_error(std::to_string(r.estado) + " de Wikidata");
        const json j = campos::leer(r.cuerpo);
        if (j.is_discarded()) throw std::runtime_error("respuesta no JSON de Wikidata");
        filas = campos::lista(sub(j, "results"), "bindings");
        if (!filas.empty()) break;
    }

    Conteo conteo;
    std::map<std::string, std::map<std::string, std::string>> etiquetas;
    for (const json& f : filas) {
        const std::string pais = txt(sub(f, "pais"), "value");
        if (pais.empty()) continue;
        // A count that is absent or cannot be read leaves the country with 1, so it is still
        // listed.
        long long n = 1;
        const std::string nt = txt(sub(f, "n"), "value");
        if (!nt.empty()) {
            try {
                n = std::stoll(nt);
            } catch (...) {
            }
        }
        // A country can come in several rows, one for each label language. Taking the maximum
        // keeps rows in "es" and "en" with a count of 4 at 4 and not 8.
        conteo.sumar(pais, n, true);
        const json& lab = sub(f, "lab");
        const std::string lengua = txt(lab, "xml:lang");
        // A label without a language tag is filed as English, the fallback used below.
        etiquetas[pais][lengua.empty() ? "en" : lengua] = txt(lab, "value");
    }
    conteo.ordenar();

    std::vector<std::string> r;
    for (const auto& [pais, n] : conteo.filas) {
        const auto& e = etiquetas[pais];
        auto it = e.find(idioma);
        if (it == e.end() || it->second.empty()) it = e.find("en");
        // A country with no usable label becomes an empty text, which `de_la_banda` skips.
        r.push_back(it == e.end() ? std::string() : _limpiar(it->second));
    }
    return r;
}

// Raises only when the group's own request fails.
std::vector<std::string> _por_miembro(const std::string& id) {
    const json g = _mb("/artist/" + http::codificar(id), {{"inc", "artist-rels"}});
    std::vector<std::string> miembros;
    for (const json& rel : campos::lista(g, "relations")) {
        const json& art = sub(rel, "artist");
        if (txt(rel, "type") != "member of band" || !art.is_object()) continue;
        const std::string m = campos::ident(sub(art, "id"));
        // A member who left and came back has two relations but is one person.
        if (!m.empty() && std::find(miembros.begin(), miembros.end(), m) == miembros.end())
            miembros.push_back(m);
    }
    Conteo conteo;
    // Each member costs a paced request, so their number is capped.
    for (size_t i = 0; i < miembros.size() && i < MAX_MIEMBROS; ++i) {
        try {
            // A member whose request fails is left out and the others still count; one without a
            // known country adds nothing.
            const std::string p = _pais_de(_mb("/artist/" + http::codificar(miembros[i]), {}));
            if (!p.empty()) conteo.sumar(p, 1, false);
        } catch (...) {
        }
    }
    conteo.ordenar();
    std::vector<std::string> r;
    for (const auto& fila : conteo.filas) r.push_back(fila.first);
    return r;
}

}  // namespace

// Both values go in as plain text without escaping. The item comes from a pattern of Q and digits,
// and `de_la_banda` checks the shape of the language, so another caller must make sure of the
// same.
std::string consulta(const char* plantilla, const std::string& q, const std::string& idioma) {
    return reemplazar(reemplazar(plantilla, "%(q)s", q), "%(i)s", idioma);
}

namespace {

// The `idioma` member of config.json, or "es" when it cannot be read or is missing or empty.
std::string idioma_configurado() {
    try {
        json cfg;
        json_archivo::leer(rutas::CONFIG(), cfg);
        const std::string i = json_archivo::texto_de(cfg, "idioma");
        return i.empty() ? "es" : i;
    } catch (...) {
        return "es";
    }
}

}  // namespace

std::string de_la_banda(const std::string& artista,
                        const std::optional<std::string>& idioma_pedido) {
    try {
        std::string idioma =
            idioma_pedido && !idioma_pedido->empty() ? *idioma_pedido : idioma_configurado();
        // A malformed language falls back to Spanish before it becomes part of the key or of a
        // query.
        if (!idioma_valido(idioma)) idioma = "es";
        const std::string nombre = texto::normalizar(artista);
        if (nombre.empty()) return {};
        // The language is in the key because country names are stored already translated.
        const std::string clave = idioma + "|" + nombre;

        const auto ruta = rutas::de_datos(ARCHIVO);
        const std::optional<nlohmann::json> guardado = json_archivo::buscar(ruta, clave);
        // A stored empty text counts as an answer too, so a band without known countries is not
        // searched again.
        if (guardado && guardado->is_string()) return guardado->get<std::string>();

        std::vector<std::string> lista;
        bool fallo = false;
        try {
            const Artista a = _buscar_artista(artista);
            if (lista.empty() && !a.qid.empty()) {
                try {
                    lista = _wikidata(a.qid, idioma);
                } catch (...) {
                    fallo = true;
                }
            }
            // Skipped for a person, who has no members to count. It also runs when Wikidata
            // failed, so that one service being down does not end the search.
            if (lista.empty() && !a.id.empty() && !a.persona) {
                try {
                    lista = _por_miembro(a.id);
                } catch (...) {
                    fallo = true;
                }
            }
            if (lista.empty() && !a.pais.empty()) lista = {a.pais};
        } catch (...) {
            fallo = true;
        }

        std::set<std::string> vistos;
        std::string texto_final;
        size_t puestos = 0;
        for (const std::string& p : lista) {
            // Names equal apart from accents are shown once, in the place of the first, which had
            // the higher count.
            if (p.empty() || !vistos.insert(texto::sin_acentos(p)).second) continue;
            if (puestos == MAX_PAISES) break;
            // The separator goes before each name but the first: "Argentina" and "Uruguay" give
            // "Argentina / Uruguay", put in capitals below.
            texto_final += (puestos++ ? " / " : "") + p;
        }
        texto_final = texto::mayusculas(texto_final);

        // After the pass ran out of time the list may lack what was cut off: not kept.
        if (!(texto_final.empty() && fallo) && !http::plazo_vencido()) {
            // A list found after an earlier step failed is stored, as is an empty one when no
            // failure was noted.
            json_archivo::fusionar(ruta, nlohmann::json{{clave, texto_final}});
        }
        return texto_final;
    } catch (...) {
        // This covers the configuration, the cache and the disk as well, so callers such as
        // `cascada` need no handler for it.
        return {};
    }
}

void reiniciar_reloj() {
    reloj().reiniciar();
}

}  // namespace paises
