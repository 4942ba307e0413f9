#include "metadata/fuentes.hpp"

#include <functional>

#include "foundation/cache_busqueda.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"
#include "metadata/catalogos.hpp"
#include "metadata/paises.hpp"
#include "net/http.hpp"

namespace fuentes {

namespace {

constexpr const char* ARCHIVO = "resueltos.json";

// A lookup reads one entry of a cache that may hold tens of thousands: found where it lies in
// the file, without reading the others.
std::optional<nlohmann::json> en_cache(const std::string& clave) {
    return json_archivo::buscar(rutas::de_datos(ARCHIVO), clave);
}

// The entries this lookup stored, merged into what the file holds now (another process may have
// written meanwhile).
void guardar(const nlohmann::json& entradas) {
    try {
        json_archivo::fusionar(rutas::de_datos(ARCHIVO), entradas);
    } catch (const std::exception&) {
        // An unwritten cache only means asking again next time.
    }
}

// A cached record (usable: an object with a cover), or nothing for anything else.
std::optional<Meta> registro_de(const nlohmann::json& v) {
    if (!v.is_object()) return std::nullopt;
    Meta m = v.get<Meta>();
    if (m.arte.empty()) return std::nullopt;
    return m;
}

using Catalogo = std::function<std::optional<Meta>(const std::string&, const std::string&)>;

// Tries the catalogues in order; the first record with a cover is completed, stored and
// returned. The miss is stored as null only when every catalogue answered "nothing": after a
// failure (an outage, a quota) nothing is stored, so that the next lookup asks again.
std::optional<Meta> cascada(const std::string& clave, const std::string& artista,
                            const std::string& nombre, std::initializer_list<Catalogo> catalogos,
                            bool* caido) {
    bool fallo = false;
    for (const Catalogo& c : catalogos) {
        std::optional<Meta> m;
        try {
            m = c(artista, nombre);
        } catch (const http::PlazoVencido&) {
            throw;  // out of time is no answer: nothing is stored
        } catch (...) {
            fallo = true;
            m.reset();
        }
        if (!m || m->arte.empty()) continue;
        m->artista_pedido = artista;
        m->paises = paises::de_la_banda(artista);
        guardar(nlohmann::json{{clave, *m}});
        return m;
    }
    if (caido) *caido = fallo;
    if (fallo) return std::nullopt;
    guardar(nlohmann::json{{clave, nullptr}});
    return std::nullopt;
}

std::string primer_no_vacio(std::initializer_list<std::string> textos) {
    for (const auto& t : textos)
        if (!t.empty()) return t;
    return {};
}

}  // namespace

std::string clave_album(const std::string& artista, const std::string& album) {
    return texto::forma(artista) + "|" + texto::forma(album);
}

std::string clave_tema(const std::string& artista, const std::string& tema) {
    return "tema|" + texto::forma(artista) + "|" + texto::forma(tema);
}

std::optional<Meta> resolver(const std::string& artista, const std::string& album, bool* caido) {
    if (caido) *caido = false;
    const std::string clave = clave_album(artista, album);
    if (std::optional<nlohmann::json> e = en_cache(clave)) {
        if (e->is_null()) return std::nullopt;
        if (std::optional<Meta> m = registro_de(*e)) {
            if (!m->paises) {
                m->paises =
                    paises::de_la_banda(primer_no_vacio({m->artista_pedido, m->artista, artista}));
                (*e)["paises"] = *m->paises;  // completes the entry, keeping whatever else it holds
                guardar(nlohmann::json{{clave, std::move(*e)}});
            }
            return m;
        }
    }
    return cascada(clave, artista, album, {itunes_album, deezer_album, musicbrainz_album}, caido);
}

std::optional<Meta> resolver_por_tema(const std::string& artista, const std::string& tema) {
    const std::string clave = clave_tema(artista, tema);
    if (std::optional<nlohmann::json> e = en_cache(clave)) {
        if (e->is_null()) return std::nullopt;
        if (std::optional<Meta> m = registro_de(*e)) return m;
    }
    return cascada(clave, artista, tema, {itunes_tema, deezer_tema}, nullptr);
}

void reiniciar_reloj() {
    reloj_musicbrainz().reiniciar();
}

double puntaje_tema(const std::string& artista, const std::string& tema,
                    const std::string& artista_cat, const std::string& tema_cat,
                    const std::string& album_cat) {
    double p = sim(artista, artista_cat) + PESO_TITULO * sim(tema, limpiar_titulo(tema_cat));
    if (texto::forma(album_cat) == texto::forma(tema_cat)) p -= CASTIGO_SENCILLO;
    return p;
}

nlohmann::json pedir_catalogo(const std::string& url, const http::Pares& consulta,
                              double tiempo_s) {
    http::Respuesta r;
    try {
        r = http::get(url, consulta, opciones(tiempo_s));
    } catch (const http::PlazoVencido&) {
        throw;  // out of time is no outage of the catalogue: the lookup ends here
    } catch (const std::exception& e) {
        throw CatalogoCaido(e.what());
    }
    if (r.estado < 200 || r.estado >= 300)
        throw CatalogoCaido("estado " + std::to_string(r.estado));
    nlohmann::json j = nlohmann::json::parse(r.cuerpo, nullptr, false);
    if (j.is_discarded()) throw CatalogoCaido("respuesta que no es JSON");
    // Deezer reports quota and "no data" errors with status 200 and an error object.
    if (j.is_object() && j.contains("error")) throw CatalogoCaido("error " + j["error"].dump());
    return j;
}

std::string anio_de(const std::string& fecha) {
    size_t bytes = 0;
    for (int caracteres = 0; bytes < fecha.size() && caracteres < 4; ++caracteres) {
        ++bytes;  // skip the continuation bytes of a multi-byte character
        while (bytes < fecha.size() && (static_cast<unsigned char>(fecha[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return fecha.substr(0, bytes);
}

ritmo::Ritmo& reloj_musicbrainz() {
    static ritmo::Ritmo r(1.1);
    return r;
}

}  // namespace fuentes
