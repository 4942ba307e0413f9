// The public catalogues of the sample world: iTunes Search, Deezer, MusicBrainz with the Cover
// Art Archive, and the Wikidata Query Service. Searches match loosely, as the real services do;
// picking the right answer is the asking side's job.
#include <regex>

#include "mundo/mundo_datos.hpp"

namespace mundo {

namespace {

// Lets the sample data leave an artist out of one catalogue. The iTunes, Deezer and release-group
// answers respect it; the MusicBrainz artist search, the cover archive and Wikidata do not ask.
bool en_catalogo(const Artista& a, const char* catalogo) {
    return a.catalogos.count(catalogo) > 0;
}

// For example, type "itunes", id 7 and tail "100x100bb.jpg" give base +
// "/img/itunes/7/100x100bb.jpg", so images are requested under the given base address.
std::string img(const std::string& base, const std::string& tipo, int id, const std::string& cola) {
    return base + "/img/" + tipo + "/" + std::to_string(id) + "/" + cola;
}

// ---- iTunes Search -----------------------------------------------------------------------

json itunes_album(const Artista& ar, const Album& a, const std::string& base) {
    // Fixed offsets turn the world's small ids into catalogue ids: artist 3 becomes 100003, album
    // 12 becomes 500012. The genre is the first tag, with a fallback because front() on an empty
    // list is undefined. Song results start from this same object, so a field added here shows up
    // in them too.
    return {{"wrapperType", "collection"},
            {"collectionType", "Album"},
            {"artistId", 100000 + ar.id},
            {"collectionId", 500000 + a.id},
            {"artistName", ar.nombre},
            {"collectionName", a.titulo},
            {"collectionCensoredName", a.titulo},
            {"artworkUrl60", img(base, "itunes", a.id, "60x60bb.jpg")},
            {"artworkUrl100", img(base, "itunes", a.id, "100x100bb.jpg")},
            {"collectionPrice", 9.99},
            {"trackCount", static_cast<int>(a.temas.size())},
            {"country", "USA"},
            {"currency", "USD"},
            {"releaseDate", a.fecha + "T07:00:00Z"},
            {"primaryGenreName", ar.tags.empty() ? "Rock" : ar.tags.front().first}};
}

// ---- Deezer ------------------------------------------------------------------------------

json deezer_artista(const Artista& ar, const std::string& base) {
    // Shared by the four sizes, as in "250x250-000000-80-0-0.jpg".
    const std::string cola = "-000000-80-0-0.jpg";
    // The 2000 added to the id is subtracted again in deezer() when it serves /artist/ID/albums;
    // the two must change together.
    return {{"id", 2000 + ar.id},
            {"name", ar.nombre},
            {"link", "https://www.deezer.com/artist/" + std::to_string(2000 + ar.id)},
            {"picture_small", img(base, "foto", ar.id, "56x56" + cola)},
            {"picture_medium", img(base, "foto", ar.id, "250x250" + cola)},
            {"picture_big", img(base, "foto", ar.id, "500x500" + cola)},
            {"picture_xl", img(base, "foto", ar.id, "1000x1000" + cola)},
            {"nb_album", static_cast<int>(ar.albumes.size())},
            {"type", "artist"}};
}

json deezer_album(const Album& a, const std::string& base) {
    const std::string cola = "-000000-80-0-0.jpg";
    // Carries no artist; in track results the caller puts one beside the album.
    return {{"id", 7000 + a.id},
            {"title", a.titulo},
            {"cover_small", img(base, "deezer", a.id, "56x56" + cola)},
            {"cover_medium", img(base, "deezer", a.id, "250x250" + cola)},
            {"cover_big", img(base, "deezer", a.id, "500x500" + cola)},
            {"cover_xl", img(base, "deezer", a.id, "1000x1000" + cola)},
            {"release_date", a.fecha},
            {"record_type", "album"},
            {"type", "album"}};
}

json lista_deezer(json data) {
    // Read before the move, which leaves data without its elements.
    const auto total = data.size();
    return {{"data", std::move(data)}, {"total", total}};
}

std::size_t limite(const Pedido& p, std::size_t si_no) {
    try {
        // A missing limit gives the default, and text that is not a number makes stoul throw,
        // which gives it too. Digits followed by other text count up to the first non-digit: "5x"
        // is 5. A limit of 0 is honoured and empties the list.
        return p.param("limit").empty() ? si_no : std::stoul(p.param("limit"));
    } catch (...) {
        return si_no;
    }
}

// ---- MusicBrainz ---------------------------------------------------------------------------

std::string grupo(const std::string& consulta, const char* campo) {
    // Matches a field written as artist:(Daft Punk) or artist:"Daft Punk"; a bare word after the
    // colon is not recognised and gives an empty string. The field name goes into the pattern as
    // it is, so it must not contain regex characters.
    const std::regex r(std::string(campo) + R"re(:\s*(\(([^)]*)\)|"([^"]*)"))re");
    std::smatch m;
    if (!std::regex_search(consulta, m, r)) return {};
    // Just one of the two alternatives takes part in a match: group 2 for parentheses, group 3 for
    // quotes.
    return m[2].matched ? m[2].str() : m[3].str();
}

json mb_artista_corto(const Artista& ar) {
    // The reduced artist used inside credits; the id is the one the artist search and lookup give,
    // so it can be followed.
    return {{"id", mbid_artista(ar)}, {"name", ar.nombre}, {"sort-name", ar.nombre}};
}

json mb_release_group(const Artista& ar, const Album& a) {
    // The credit is wrapped in json::array explicitly so that its single entry stays a list.
    return {
        {"id", mbid_album(a)},
        {"score", 100},
        {"count", 1},
        {"title", a.titulo},
        {"first-release-date", a.fecha},
        {"primary-type", "Album"},
        {"artist-credit", json::array({{{"name", ar.nombre}, {"artist", mb_artista_corto(ar)}}})},
        {"releases", json::array()}};
}

json mb_artista(const Datos& d, const Artista& ar, int puntaje) {
    json a = {{"id", mbid_artista(ar)}, {"type", ar.tipo},        {"score", puntaje},
              {"name", ar.nombre},      {"sort-name", ar.nombre}, {"country", ar.pais}};
    // Checked first because operator[] on a const json object requires the key to exist. An artist
    // whose country is not in the table still has its code, but no area.
    if (d.paises.contains(ar.pais))
        a["area"] = {{"type", "Country"}, {"name", d.paises[ar.pais].value("en", "")}};
    return a;
}

const Artista* por_mbid(const Datos& d, const std::string& id) {
    // The result points into d.artistas, so it is valid only while that list is unchanged; null
    // means no artist has the id.
    for (const Artista& a : d.artistas)
        if (mbid_artista(a) == id) return &a;
    return nullptr;
}

}  // namespace

Respuesta itunes(const Datos& d, const Pedido& p, const std::string& base) {
    if (p.ruta != "/search") return {404, "Not Found", "text/plain", {}};
    const std::string termino = p.param("term");
    // Any other entity, or none, is answered with albums.
    const bool canciones = p.param("entity") == "song";
    json resultados = json::array();
    for (const Artista& ar : d.artistas) {
        if (!en_catalogo(ar, "itunes")) continue;
        // An artist holds positions in d.albumes, not the albums themselves.
        for (std::size_t i : ar.albumes) {
            const Album& a = d.albumes[i];
            // Either match is enough, so a term that matches the artist brings in all of that
            // artist's albums.
            if (!contiene(termino, ar.nombre) && !contiene(termino, a.titulo)) continue;
            if (!canciones) {
                resultados.push_back(itunes_album(ar, a, base));
                continue;
            }
            for (std::size_t t = 0; t < a.temas.size(); ++t) {
                // A song is its album's entry with the type fields changed and the track's own
                // added.
                json r = itunes_album(ar, a, base);
                r["wrapperType"] = "track";
                r["kind"] = "song";
                r.erase("collectionType");
                // For album 12 the fourth track has t = 3, so its id is 901203 and its number 4.
                // Ids stay distinct as long as an album has at most 100 tracks.
                r["trackId"] = 900000 + a.id * 100 + static_cast<int>(t);
                r["trackName"] = a.temas[t];
                r["trackNumber"] = static_cast<int>(t) + 1;
                r["trackTimeMillis"] = 214000;
                resultados.push_back(std::move(r));
            }
        }
    }
    while (resultados.size() > limite(p, 50)) resultados.erase(resultados.end() - 1);
    // Counted after the cut, so it tells how many results are sent, not how many matched.
    return en_json({{"resultCount", resultados.size()}, {"results", resultados}});
}

Respuesta deezer(const Datos& d, const Pedido& p, const std::string& base) {
    static const std::regex albumes(R"(^/artist/(\d+)/albums$)");
    std::smatch m;
    // The match results hold iterators into this string, so it has to outlive m.
    const std::string ruta = p.ruta;
    json data = json::array();
    if (ruta == "/search/artist") {
        for (const Artista& ar : d.artistas)
            if (en_catalogo(ar, "deezer") &&
                (contiene(p.param("q"), ar.nombre) || contiene(ar.nombre, p.param("q"))))
                data.push_back(deezer_artista(ar, base));
    } else if (std::regex_match(ruta, m, albumes)) {
        // Artist 27 is asked for as 2027 and sits at position 26: ids are taken to run from 1 in
        // list order.
        const int id = std::stoi(m[1]) - 2000;
        // The range tests come first so that the list is indexed only with a valid position. An
        // unknown artist gets an error object rather than an empty list.
        if (id < 1 || id > static_cast<int>(d.artistas.size()) ||
            !en_catalogo(d.artistas[id - 1], "deezer"))
            return en_json(
                {{"error", {{"type", "DataException"}, {"message", "no data"}, {"code", 800}}}});
        for (std::size_t i : d.artistas[id - 1].albumes)
            data.push_back(deezer_album(d.albumes[i], base));
    } else if (ruta == "/search") {
        const std::string q = p.param("q");
        // Splits a query such as artist:"Daft Punk" track:"One More Time" into its two parts.
        std::string quien = grupo(q, "artist"), que = grupo(q, "track");
        // Without an artist field the whole text serves as both, even if a track field was found,
        // and must then match the artist as well as the track.
        if (quien.empty()) quien = que = q;
        for (const Artista& ar : d.artistas) {
            if (!en_catalogo(ar, "deezer") ||
                !(contiene(quien, ar.nombre) || contiene(ar.nombre, quien)))
                continue;
            for (std::size_t i : ar.albumes) {
                const Album& a = d.albumes[i];
                for (std::size_t t = 0; t < a.temas.size(); ++t) {
                    // Tried in both directions, so neither title has to be the longer one.
                    if (!contiene(que, a.temas[t]) && !contiene(a.temas[t], que)) continue;
                    // Album 3 with t = 2 gives 40302. The nested artist and album come from the
                    // same builders as the other answers, so their ids agree across endpoints.
                    data.push_back({{"id", 40000 + a.id * 100 + static_cast<int>(t)},
                                    {"readable", true},
                                    {"title", a.temas[t]},
                                    {"title_short", a.temas[t]},
                                    {"duration", 214},
                                    {"artist", deezer_artista(ar, base)},
                                    {"album", deezer_album(a, base)},
                                    {"type", "track"}});
                }
            }
        }
    } else {
        // An unknown path gets the same error object as an unknown artist.
        return en_json(
            {{"error", {{"type", "DataException"}, {"message", "no data"}, {"code", 800}}}});
    }
    while (data.size() > limite(p, 25)) data.erase(data.end() - 1);
    // The list is already cut to the limit, so its total is the number of entries sent.
    return en_json(lista_deezer(std::move(data)));
}

Respuesta musicbrainz(const Datos& d, const Pedido& p) {
    // Checks only the characters, not the length or layout of an id; whether it exists is decided
    // further down.
    static const std::regex artista_id(R"(^/ws/2/artist/([0-9a-f-]+)$)");
    std::smatch m;
    const std::string consulta = p.param("query");
    if (p.ruta == "/ws/2/release-group") {
        // A query without a releasegroup field leaves que empty, and every album of the matching
        // artists is listed.
        const std::string quien = grupo(consulta, "artist"), que = grupo(consulta, "releasegroup");
        json grupos = json::array();
        for (const Artista& ar : d.artistas) {
            if (!en_catalogo(ar, "musicbrainz") || !contiene(quien, ar.nombre)) continue;
            for (std::size_t i : ar.albumes)
                if (que.empty() || contiene(d.albumes[i].titulo, que) ||
                    contiene(que, d.albumes[i].titulo))
                    grupos.push_back(mb_release_group(ar, d.albumes[i]));
        }
        return en_json({{"created", "2025-03-21T16:09:10.223Z"},
                        {"count", grupos.size()},
                        {"offset", 0},
                        {"release-groups", grupos}});
    }
    if (p.ruta == "/ws/2/artist") {
        // An exact name, once both are folded by plano, scores 100 and a partial match 90, so the
        // asking side can tell them apart. No catalogue check is made here.
        const std::string quien = grupo(consulta, "artist");
        json artistas = json::array();
        for (const Artista& ar : d.artistas)
            if (contiene(quien, ar.nombre) || contiene(ar.nombre, quien))
                artistas.push_back(mb_artista(d, ar, plano(quien) == plano(ar.nombre) ? 100 : 90));
        return en_json({{"created", "2025-03-21T16:14:31.317Z"},
                        {"count", artistas.size()},
                        {"offset", 0},
                        {"artists", artistas}});
    }
    if (std::regex_match(p.ruta, m, artista_id)) {
        const std::string id = m[1];
        // Members: "<artist mbid>" with the last block replaced by "c" + artist + member index.
        static const std::regex miembro(R"(^00000000-0000-4000-c000-(\d{6})(\d{6})$)");
        std::smatch mm;
        if (std::regex_match(id, mm, miembro)) {
            // An id ending in 000004000001 gives a = 3 and k = 1: the second member of the artist
            // with id 4, named "Miembro 2". An artist block of zeros wraps round to the largest
            // size_t, which the bounds test below rejects.
            const std::size_t a = std::stoul(mm[1]) - 1, k = std::stoul(mm[2]);
            if (a < d.artistas.size() && k < d.artistas[a].miembros_de.size())
                return en_json({{"id", id},
                                {"type", "Person"},
                                {"name", "Miembro " + std::to_string(k + 1)},
                                {"country", d.artistas[a].miembros_de[k]}});
        }
        // Ids with the member pattern but no such member also arrive here.
        const Artista* ar = por_mbid(d, id);
        if (!ar)
            return en_json(
                {{"error", "Not Found"},
                 {"help", "For usage, please see: https://musicbrainz.org/development/mmd"}},
                404);
        // Built as for a search, then stripped of the score, which has no meaning when asking by
        // id.
        json r = mb_artista(d, *ar, 100);
        r.erase("score");
        r["relations"] = json::array();
        const std::string inc = p.param("inc");
        // inc may name several kinds of relation at once, hence a search within the text. An
        // artist without the wikidata flag gets no such relation, and the asking side has no item
        // to follow.
        if (inc.find("url-rels") != std::string::npos && ar->wikidata)
            r["relations"].push_back(
                {{"type", "wikidata"},
                 {"target-type", "url"},
                 {"direction", "forward"},
                 {"url",
                  {{"id", id},
                   {"resource", "https://www.wikidata.org/wiki/" + qid_artista(*ar)}}}});
        if (inc.find("artist-rels") != std::string::npos) {
            for (std::size_t k = 0; k < ar->miembros_de.size(); ++k) {
                char mid[64];
                // The padding must agree with the pattern that reads these ids back: artist 4 and
                // k = 1 end in 000004000001. A number of more than six digits would no longer
                // match it.
                std::snprintf(mid, sizeof mid, "00000000-0000-4000-c000-%06d%06zu", ar->id, k);
                // The member's country is left out on purpose of the exchange: it is given only
                // when the member is asked for by its id.
                r["relations"].push_back({{"type", "member of band"},
                                          {"target-type", "artist"},
                                          {"direction", "backward"},
                                          {"artist",
                                           {{"id", mid},
                                            {"type", "Person"},
                                            {"name", "Miembro " + std::to_string(k + 1)}}}});
            }
        }
        return en_json(r);
    }
    return en_json({{"error", "Not Found"}}, 404);
}

Respuesta caa(const Datos& d, const Pedido& p, const std::string& base) {
    static const std::regex portada(R"(^/release-group/([0-9a-f-]+)/front(-(\d+))?$)");
    std::smatch m;
    if (std::regex_match(p.ruta, m, portada)) {
        for (const Album& a : d.albumes) {
            if (mbid_album(a) != m[1].str()) continue;
            // "front-500" leads to an image named 500x500.jpg; plain "front" has no third group
            // and gets 1200x1200.jpg.
            const std::string tam = m[3].matched ? m[3].str() : "1200";
            // The archive answers with a redirect to the image on its storage host.
            return {307,
                    "See: " + base,
                    "text/plain",
                    {{"Location", img(base, "caa", a.id, tam + "x" + tam + ".jpg")}}};
        }
    }
    // Reached for an unknown album as well as for a path of another form.
    return {404, "Not Found", "text/plain", {}};
}

Respuesta wikidata(const Datos& d, const Pedido& p) {
    if (p.ruta != "/sparql") return {404, "Not Found", "text/plain", {}};
    const std::string q = p.param("query");
    // Takes the first item in the query; properties are written wdt: and so do not match.
    static const std::regex item(R"(wd:(Q\d+))");
    std::smatch m;
    json filas = json::array();
    const Artista* ar = nullptr;
    // Without an item, or with an unknown one, ar stays null and the answer is a valid one with no
    // rows, not an error.
    if (std::regex_search(q, m, item))
        for (const Artista& a : d.artistas)
            if (qid_artista(a) == m[1].str()) ar = &a;
    // P527 has to be tested first, because the question about a group's members mentions P27 too.
    const bool de_grupo = q.find("P527") != std::string::npos;
    const bool de_persona = !de_grupo && q.find("P27") != std::string::npos;
    // The group question answers only for groups and the person question only for persons; any
    // other question, such as the one about origin, answers for both.
    if (ar && ((de_grupo && ar->tipo == "Group") || (de_persona && ar->tipo == "Person") ||
               (!de_grupo && !de_persona))) {
        std::vector<std::pair<std::string, int>> cuenta;
        // Members from AR, UY and AR give AR 2 and UY 1, in order of first appearance. With no
        // members listed, the artist's own country counts once.
        for (const std::string& c :
             ar->miembros_de.empty() ? std::vector<std::string>{ar->pais} : ar->miembros_de) {
            auto it = std::find_if(cuenta.begin(), cuenta.end(),
                                   [&](const auto& x) { return x.first == c; });
            if (it == cuenta.end())
                cuenta.emplace_back(c, 1);
            else
                ++it->second;
        }
        for (const auto& [codigo, n] : cuenta) {
            // A country that the table does not have is left out without a row.
            if (!d.paises.contains(codigo)) continue;
            const json& pais = d.paises[codigo];
            // Two rows for each country, with the same count, whatever languages the query's
            // filter names.
            for (const char* lengua : {"es", "en"}) {
                json f = {{"pais",
                           {{"type", "uri"},
                            {"value", "http://www.wikidata.org/entity/" + pais.value("qid", "")}}},
                          {"lab",
                           {{"xml:lang", lengua},
                            {"type", "literal"},
                            {"value", pais.value(lengua, "")}}}};
                // Only the group question asks for a count; vars below lists n under the same
                // condition.
                if (de_grupo)
                    f["n"] = {{"datatype", "http://www.w3.org/2001/XMLSchema#integer"},
                              {"type", "literal"},
                              {"value", std::to_string(n)}};
                filas.push_back(std::move(f));
            }
        }
    }
    const json vars = de_grupo ? json::array({"pais", "lab", "n"}) : json::array({"pais", "lab"});
    // Built by hand instead of with en_json to carry the SPARQL results content type.
    return {200,
            json({{"head", {{"vars", vars}}}, {"results", {{"bindings", filas}}}}).dump(),
            "application/sparql-results+json",
            {}};
}

}  // namespace mundo
