// MusicBrainz release-group search with covers from the Cover Art Archive.
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <set>
#include <vector>

#include "metadata/campos.hpp"
#include "metadata/catalogos.hpp"
#include "net/servicios.hpp"

namespace fuentes {

namespace {

using campos::json;
using campos::sub;
using campos::txt;

// One search, without retry; raises CatalogoCaido.
json buscar(const std::string& consulta, int limite) {
    // Waits on the clock shared by the searches here before asking, so that two searches in a row,
    // as `musicbrainz_album` may make, stay spaced.
    reloj_musicbrainz().esperar_turno();
    return campos::lista(
        pedir_catalogo(servicios::base("musicbrainz") + "/ws/2/release-group",
                       {{"query", consulta}, {"fmt", "json"}, {"limit", std::to_string(limite)}},
                       30),
        "release-groups");
}

std::string primer_credito(const json& rg) {
    const json& creditos = campos::lista(rg, "artist-credit");
    return creditos.empty() ? std::string() : txt(creditos.front(), "name");
}

// Album, EP or untyped; singles, compilations of others and the like never qualify.
bool tipo_valido(const json& rg) {
    const json& t = sub(rg, "primary-type");
    return t.is_null() || (t.is_string() && (t == "Album" || t == "EP"));
}

// The first front image of the release group among the sizes, following redirects; "" when
// the archive answered that it has none. Sets `fallo` when a size could not be asked (no
// reply, or a status other than 200 and 404).
std::string portada(const std::string& id, bool& fallo) {
    // Largest size first. A failure does not end the loop: a smaller size may still answer, and
    // then the address is returned even though `fallo` is already set.
    for (const char* tamano : {"front-1200", "front-500", "front"}) {
        try {
            const http::Respuesta r =
                http::head(servicios::base("coverartarchive") + "/release-group/" +
                               http::codificar(id) + "/" + tamano,
                           opciones(20));
            if (r.estado == 200) return r.url_final;
            if (r.estado != 404) fallo = true;
        } catch (...) {
            fallo = true;
        }
    }
    return {};
}

}  // namespace

// Lucene's special characters are turned into blanks instead of being escaped, and runs of blanks
// become one, with none at either end: "AC/DC" gives "AC DC" and " (Foo)  Bar!" gives "Foo Bar". A
// name made only of such characters gives "".
std::string escapar_lucene(std::string_view s) {
    static const std::u16string especiales = u"+-&|!(){}[]^\"~*?:\\/";
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    icu::UnicodeString r;
    bool blanco_pendiente = false;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        // The range test must come before the cast: U+1002B cut to 16 bits would be 0x2B, a plus
        // sign, and would be dropped by mistake.
        const bool es_especial =
            c < 0x10000 && especiales.find(static_cast<char16_t>(c)) != std::u16string::npos;
        if (es_especial || u_isspace(c) || u_isUWhiteSpace(c)) {
            // The blank is only noted here and written when another character follows, which is
            // what removes leading and trailing ones.
            blanco_pendiente = !r.isEmpty();
            continue;
        }
        if (blanco_pendiente) r.append(u' ');
        blanco_pendiente = false;
        r.append(c);
    }
    std::string salida;
    r.toUTF8String(salida);
    return salida;
}

// Searches by artist and album, widens to the artist alone when no title is close enough, then
// asks for the covers of the best candidates until one has an image.
std::optional<Meta> musicbrainz_album(const std::string& artista, const std::string& album) {
    const std::string ea = escapar_lucene(artista);
    json resultados = json::array();
    if (!album.empty())
        resultados =
            buscar("artist:(" + ea + ") AND releasegroup:(" + escapar_lucene(album) + ")", 25);
    const bool seguro =
        !album.empty() && std::any_of(resultados.begin(), resultados.end(), [&](const json& r) {
            return sim(album, txt(r, "title")) >= MB_ALBUM_SEGURO;
        });
    if (!seguro) {
        std::set<std::string> ids;
        // The ids already seen keep the wider search from adding a release group twice.
        for (const json& r : resultados) ids.insert(campos::ident(sub(r, "id")));
        for (const json& r : buscar("artist:(" + ea + ")", 100))
            if (ids.insert(campos::ident(sub(r, "id"))).second) resultados.push_back(r);
    }

    struct Cand {
        double s;
        std::string fecha;
        const json* rg;
    };
    // Candidates hold pointers into `resultados`, so they are gathered only after the last
    // `push_back`, which could move its elements.
    std::vector<Cand> cands;
    for (const json& r : resultados) {
        if (!tipo_valido(r) || sim(artista, primer_credito(r)) < MIN_ARTISTA) continue;
        double s = 0;
        if (!album.empty()) {
            s = sim(album, txt(r, "title"));
            if (s < MIN_MB_ALBUM) continue;
        }
        const std::string fecha = txt(r, "first-release-date");
        cands.push_back({s, fecha.empty() ? "9999" : fecha, &r});
    }
    // Without an album every score is 0 and the order MusicBrainz gave is kept.
    if (!album.empty())
        std::stable_sort(cands.begin(), cands.end(), [](const Cand& x, const Cand& y) {
            if (x.s != y.s) return x.s > y.s;
            return x.fecha < y.fecha;
        });

    // Each candidate can cost up to three requests in `portada`, so only the first few are tried.
    const size_t n = std::min<size_t>(cands.size(), MAX_CANDIDATOS_CAA);
    bool archivo_caido = false;
    for (size_t i = 0; i < n; ++i) {
        const json& rg = *cands[i].rg;
        const std::string id = campos::ident(sub(rg, "id"));
        if (id.empty()) continue;
        const std::string arte = portada(id, archivo_caido);
        if (arte.empty()) continue;
        const std::string credito = primer_credito(rg);
        return Meta{credito.empty() ? artista : credito,
                    limpiar_titulo(txt(rg, "title")),
                    anio_de(txt(rg, "first-release-date")),
                    arte,
                    "musicbrainz",
                    "",
                    std::nullopt};
    }
    // Reached only when no cover was found. Raising instead of returning nothing stops `cascada`
    // from storing a lasting miss because of a passing failure.
    if (archivo_caido) throw CatalogoCaido("Cover Art Archive sin respuesta");
    return std::nullopt;
}

}  // namespace fuentes
