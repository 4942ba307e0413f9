/*
 * Checks album and track lookup in `fuentes`, first one catalogue at a time and then through the
 * whole cascade of iTunes, Deezer and MusicBrainz. A typical test sets canned answers on `falso`
 * by path, runs a lookup, and compares the returned record with the requests that were logged and
 * with resueltos.json on disk. Answers must be in place before the lookup, and setting a path
 * again replaces its earlier answer. iTunes search and Deezer track search share the path /search
 * on the fake, so some tests tell them apart by a query parameter. The data folder carries state
 * between lookups inside a test: paises.json supplies nationalities and resueltos.json remembers
 * hits and misses.
 */
#include "metadata/fuentes.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "comun.hpp"
#include "foundation/rutas.hpp"
#include "metadata/catalogos.hpp"
#include "net/http.hpp"

namespace {

using nlohmann::json;
using prueba::Contestacion;
using prueba::Peticion;

// This id has to match the one in the recorded MusicBrainz search answer, because the cover is
// requested under the id found there.
constexpr const char* RUMOURS = "416bb5e5-c7d1-3977-8fd7-7c9daf6c2be6";

// Builds one iTunes result. The artwork address has the 100x100bb size that the lookup rewrites to
// 1400x1400bb, and the date yields the year 2005.
json itunes_uno(const std::string& artista, const std::string& coleccion,
                const std::string& tema = "") {
    json r = {{"artistName", artista},
              {"collectionName", coleccion},
              {"artworkUrl100", "https://is1.mzstatic.com/image/x/100x100bb.jpg"},
              {"releaseDate", "2005-03-14T08:00:00Z"}};
    // Album results carry no trackName at all, so the key is left out instead of being stored as
    // an empty string.
    if (!tema.empty()) r["trackName"] = tema;
    return r;
}

// Wraps the list in the object iTunes sends. An empty list gives a valid answer that says "nothing
// found", which the cache tests must keep apart from a failure.
std::string resultados(const json& lista) {
    return json{{"results", lista}}.dump();
}

class Fuentes : public prueba::ConServicios {
  protected:
    // Nationalities already known, so that resolver tests make only catalogue requests.
    void SetUp() override {
        // The base set-up comes first because it prepares the data folder and the fake addresses;
        // paises.json is written afterwards into that folder.
        prueba::ConServicios::SetUp();
        prueba::escribir(datos() / "paises.json",
                         R"({"es|daftpunk": "FRANCIA", "es|fleetwoodmac": "REINO UNIDO",
                             "es|sigurros": "ISLANDIA", "es|michaeljackson": "ESTADOS UNIDOS"})");
    }
    // Parses the file afresh on each call, so assertions see what was really written to disk. A
    // file left half written would make the parse throw and fail the test.
    json cache() { return json::parse(prueba::leer(datos() / "resueltos.json")); }
    // The Cover Art Archive answers front-1200 of a release group with a redirect to the image.
    void portada(const std::string& id) {
        const std::string imagen = "/imagenes/" + id + "-1200.jpg";
        // The redirect target is built when the request arrives, from the fake's own base address,
        // so following it stays on the fake. The target also needs an answer of its own, which is
        // set below.
        falso.en("/release-group/" + id + "/front-1200", [this, imagen](const Peticion&) {
            return Contestacion{307, "", "text/plain", {{"Location", falso.base() + imagen}}};
        });
        falso.responder(imagen, 200, "jpeg");
    }
};

// An album similarity of 0.5 scores 1 + 1.4 x 0.5 = 1.7 (refused); 0.55 scores 1.77 (accepted).
TEST_F(Fuentes, ItunesAceptaDesde175ConAlbum) {
    // Both 20-character titles share just their beginning with the requested one, so the
    // similarity is decided by the length of that common prefix.
    struct Caso {
        const char* coleccion;
        bool aceptado;
    } casos[] = {
        {"abcdefghijkuvwxyz123", true},                   // 11 of 20 characters: 0.55
        {"abcdefghij1234567890", false},                  // 10 of 20: 0.5
        {"abcdefghijklmnopqrst (Deluxe Edition)", true},  // cleaned: identical
    };
    for (const auto& c : casos) {
        falso.responder("/search", 200,
                        resultados(json::array({itunes_uno("Sigur Rós", c.coleccion)})));
        // The artist is asked for without accent or capital and still counts as a full match,
        // leaving the album title to decide. The record then carries the catalogue's spelling, not
        // the one asked for.
        const auto m = fuentes::itunes_album("sigur ros", "abcdefghijklmnopqrst");
        EXPECT_EQ(m.has_value(), c.aceptado) << c.coleccion;
        if (m) {
            EXPECT_EQ(m->arte, "https://is1.mzstatic.com/image/x/1400x1400bb.jpg");
            EXPECT_EQ(m->artista, "Sigur Rós");
            EXPECT_EQ(m->anio, "2005");
            EXPECT_EQ(m->fuente, "itunes");
        }
    }
}

TEST_F(Fuentes, ItunesRespuestaRealEligeElMejorYPideComoSeDebe) {
    falso.fixture("/search", "itunes/search_album.json");
    const auto m = fuentes::itunes_album("Pyotr Ilyich Tchaikovsky", "This is Tchaikovsky");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->album, "This is Tchaikovsky");
    EXPECT_EQ(m->anio, "2017");
    EXPECT_EQ(m->arte,
              "https://is3-ssl.mzstatic.com/image/thumb/Music115/v4/cb/93/97/"
              "cb9397b8-a162-9ca8-2981-561d40864753/cover.jpg/1400x1400bb.jpg");
    // The first logged request is the album search, so its parameters show exactly what was sent
    // for the lookup above.
    const Peticion p = falso.peticiones().at(0);
    EXPECT_EQ(p.param("term"), "Pyotr Ilyich Tchaikovsky This is Tchaikovsky");
    EXPECT_EQ(p.param("entity"), "album");
    EXPECT_EQ(p.param("media"), "music");
    EXPECT_EQ(p.param("limit"), "25");
    EXPECT_EQ(p.cabecera("User-Agent"), http::agente_producto());

    // Without an album the artist alone decides; of equal scores the earlier result stays.
    const auto solo = fuentes::itunes_album("Pyotr Ilyich Tchaikovsky", "");
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->album, "Tchaikovsky: Onegin, Theme and Variations, Ballet Imperial");
    // The term is artist, space, album. With an empty album the separating space stays at the end.
    EXPECT_EQ(falso.peticiones().at(1).param("term"), "Pyotr Ilyich Tchaikovsky ");
}

// Deezer lists "Get Lucky" twice and "Harder Better Faster Stronger" four times, the earliest
// not first: equally similar titles go to the earlier release date.
TEST_F(Fuentes, DeezerEntreTitulosIgualesLaFechaMasTemprana) {
    falso.fixture("/search/artist", "deezer/search_artist.json");
    falso.fixture("/artist/27/albums", "deezer/artist_albums.json", {{"limit", "200"}});
    // Entries with the same title differ in their picture, so the hash in the address proves which
    // of them was chosen even where the year alone might not.
    struct Caso {
        const char* album;
        const char* anio;
        const char* arte_contiene;
    } casos[] = {
        {"Get Lucky", "2013", "b1b2ac88710b0c721a680b9f9df947d7"},
        {"Harder, Better, Faster, Stronger", "2001", "0ac2d2c8e627fcb6b708efa4237f57c8"},
        {"", "2013", "b298094528702627877720d0be4448b5"},  // no album: Deezer's first
    };
    for (const auto& c : casos) {
        const auto m = fuentes::deezer_album("Daft Punk", c.album);
        ASSERT_TRUE(m) << c.album;
        EXPECT_EQ(m->anio, c.anio);
        EXPECT_NE(m->arte.find(c.arte_contiene), std::string::npos) << m->arte;
        EXPECT_EQ(m->fuente, "deezer");
        EXPECT_EQ(m->artista, "Daft Punk");
    }
    EXPECT_EQ(fuentes::deezer_album("Daft Punk", "Get Lucky")->album, "Get Lucky");
    EXPECT_FALSE(fuentes::deezer_album("Daft Punk", "Thriller"));         // below 0.62
    // The fake returns the same artist list whatever name is asked for, so this refusal comes from
    // comparing the requested name with the names in the answer.
    EXPECT_FALSE(fuentes::deezer_album("Michael Jackson", "Get Lucky"));  // no such artist
}

TEST_F(Fuentes, MusicBrainzConPortadaTrasRedireccion) {
    falso.fixture("/ws/2/release-group", "musicbrainz/release-group_search.json");
    portada(RUMOURS);
    const auto m = fuentes::musicbrainz_album("Fleetwood Mac", "Rumours");
    ASSERT_TRUE(m);
    // The stored address is the one reached after the redirect, not the front-1200 address that
    // was asked for.
    EXPECT_EQ(m->arte, falso.base() + "/imagenes/" + RUMOURS + "-1200.jpg");
    EXPECT_EQ(m->artista, "Fleetwood Mac");
    EXPECT_EQ(m->album, "Rumours");
    EXPECT_EQ(m->anio, "1977");
    EXPECT_EQ(m->fuente, "musicbrainz");
    // A release group with the very title was found: no artist-wide search.
    ASSERT_EQ(falso.cuantas("/ws/2/release-group"), 1u);
    const Peticion p = falso.peticiones().at(0);
    EXPECT_EQ(p.param("query"), "artist:(Fleetwood Mac) AND releasegroup:(Rumours)");
    EXPECT_EQ(p.param("limit"), "25");
    EXPECT_EQ(p.param("fmt"), "json");
    // Pacing applies between searches. With a single search there is nothing to wait for, and the
    // cover requests cause no wait either.
    EXPECT_TRUE(dormido().empty());
}

TEST_F(Fuentes, MusicBrainzNuncaEligeUnSencilloYTantea4Candidatos) {
    // Builds one release group. A null type leaves primary-type out, as opposed to storing a null,
    // so that u1 stands for a group whose type is unknown.
    auto rg = [](const char* id, const char* titulo, json tipo, const char* fecha) {
        json r = {{"id", id},
                  {"title", titulo},
                  {"first-release-date", fecha},
                  {"artist-credit", json::array({{{"name", "Fleetwood Mac"}}})}};
        if (!tipo.is_null()) r["primary-type"] = tipo;
        return r;
    };
    // The order is deliberately unlike the expected one. The single and the compilation have the
    // earliest dates, so they would come first if type were not checked before sorting.
    const json lista = {
        rg("s1", "Rumours", "Single", "1976"),     rg("u1", "Rumours", nullptr, "1978"),
        rg("a1", "Rumours", "Album", "1977"),      rg("a2", "Rumors", "Album", "1977"),
        rg("e1", "Rumours", "EP", "1979"),         rg("a3", "Rumours", "Album", ""),
        rg("c1", "Rumours", "Compilation", "1970")};
    falso.responder("/ws/2/release-group", 200, json{{"release-groups", lista}}.dump());
    // No cover answers are set yet, so the cover requests get 404 and the lookup ends with no
    // album, although the titles match.
    EXPECT_FALSE(fuentes::musicbrainz_album("Fleetwood Mac", "Rumours"));
    // Ordered by similarity, then date (missing last): a1, u1, e1, a3, then "Rumors", beyond the
    // first four; the single and the compilation never count. Each is tried at three sizes.
    std::vector<std::string> rutas;
    // Covers are probed with HEAD, so filtering by method leaves out the search request and keeps
    // the order of the probes.
    for (const auto& p : falso.peticiones())
        if (p.metodo == "HEAD") rutas.push_back(p.ruta);
    const std::vector<std::string> esperado = {
        "/release-group/a1/front-1200", "/release-group/a1/front-500", "/release-group/a1/front",
        "/release-group/u1/front-1200", "/release-group/u1/front-500", "/release-group/u1/front",
        "/release-group/e1/front-1200", "/release-group/e1/front-500", "/release-group/e1/front",
        "/release-group/a3/front-1200", "/release-group/a3/front-500", "/release-group/a3/front"};
    EXPECT_EQ(rutas, esperado);

    // Now one cover exists: the last size of the second candidate. The lookup has to pass a1's
    // three sizes and two of u1's before it succeeds, and the year 1978 confirms that the record
    // describes u1 and not the better-ranked a1.
    falso.responder("/release-group/u1/front", 200, "jpeg");
    const auto m = fuentes::musicbrainz_album("Fleetwood Mac", "Rumours");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->anio, "1978");
    EXPECT_EQ(m->arte, falso.base() + "/release-group/u1/front");
}

TEST_F(Fuentes, MusicBrainzBuscaPorArtistaYRespetaEl11sEntreBusquedas) {
    falso.responder("/ws/2/release-group", 200, R"({"release-groups": []})");
    // The first search finds no release groups, so a second one asks for the artist alone with a
    // limit of 100. Slash and brackets are turned into spaces before the name enters the query.
    EXPECT_FALSE(fuentes::musicbrainz_album("AC/DC (band)", "Back in Black"));
    ASSERT_EQ(falso.cuantas("/ws/2/release-group"), 2u);
    const auto ps = falso.peticiones();
    EXPECT_EQ(ps[0].param("query"), "artist:(AC DC band) AND releasegroup:(Back in Black)");
    EXPECT_EQ(ps[1].param("query"), "artist:(AC DC band)");
    EXPECT_EQ(ps[1].param("limit"), "100");
    // The first search goes out at once because the set-up resets the pacing clock. The second
    // follows with no time passed on the fake clock, so it waits the full 1.1 seconds.
    ASSERT_EQ(dormido().size(), 1u);
    EXPECT_NEAR(dormido()[0], 1.1, 1e-9);
}

TEST_F(Fuentes, EscaparLucene) {
    // Query operators become spaces, then runs of blanks collapse and the ends are trimmed.
    // "AC/DC" therefore stays two words instead of merging into "ACDC", a name made wholly of
    // operators ends up empty, and a comma, which is no operator, is kept.
    const std::pair<const char*, const char*> casos[] = {
        {"AC/DC", "AC DC"},
        {"  Sigur   Rós \t", "Sigur Rós"},
        {"+-&|!(){}[]^\"~*?:\\/", ""},
        {"Tyler, the Creator: Igor?", "Tyler, the Creator Igor"},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(fuentes::escapar_lucene(entrada), esperado) << entrada;
}

TEST_F(Fuentes, TemaPrefiereElAlbumAlSencilloDelMismoNombre) {
    // The single is listed first, so on equal scores it would win as the earlier result. It loses
    // because an album named like the track is marked down.
    falso.responder(
        "/search", 200,
        resultados(json::array({itunes_uno("Daft Punk", "Get Lucky", "Get Lucky"),
                                itunes_uno("Daft Punk", "Random Access Memories", "Get Lucky")})),
        {{"entity", "song"}});
    const auto m = fuentes::itunes_tema("Daft Punk", "Get Lucky");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->album, "Random Access Memories");
    EXPECT_EQ(m->fuente, "itunes/tema");
    // A perfect match is worth 1 + 1.4 = 2.4. The album bearing the track's name costs 0.15, so
    // the single scores 2.25 and stays behind Random Access Memories.
    EXPECT_NEAR(
        fuentes::puntaje_tema("Daft Punk", "Get Lucky", "Daft Punk", "Get Lucky", "Get Lucky"),
        2.4 - 0.15, 1e-12);
}

TEST_F(Fuentes, TemaPorDeezerConRespuestaReal) {
    falso.fixture("/search", "deezer/search.json");
    const auto m = fuentes::resolver_por_tema("Michael Jackson", "Billie Jean");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fuente, "deezer/tema");
    EXPECT_EQ(m->album, "Michael Jackson's This Is It");
    // The record from this route has an empty year, while the nationality is still filled in, here
    // from paises.json.
    EXPECT_EQ(m->anio, "");
    EXPECT_EQ(m->artista_pedido, "Michael Jackson");
    EXPECT_EQ(m->paises, "ESTADOS UNIDOS");
    const auto ps = falso.peticiones();
    ASSERT_EQ(ps.size(), 2u);  // the iTunes song search (no `results` in this body), then Deezer
    EXPECT_EQ(ps[0].param("entity"), "song");
    EXPECT_EQ(ps[1].param("q"), "artist:\"Michael Jackson\" track:\"Billie Jean\"");
    // Track keys start with "tema|", which keeps them apart from album keys in the same file. The
    // hit is stored even though iTunes gave no usable list before Deezer answered.
    EXPECT_TRUE(cache().contains("tema|michaeljackson|billiejean"));
}

// The full cascade once, then the same album (written differently) from the cache.
TEST_F(Fuentes, ResolucionEnFrioYEnTibio) {
    // The set-up already knows Fleetwood Mac's nationality. Without removing the file, the three
    // nationality requests would not be made and the count below would be five, not eight.
    std::remove((datos() / "paises.json").string().c_str());
    falso.fixture("/search/artist", "deezer/search_artist.json");  // only Daft Punk there
    falso.fixture("/ws/2/release-group", "musicbrainz/release-group_search.json");
    portada(RUMOURS);
    falso.fixture("/ws/2/artist", "musicbrainz/artist_search.json");
    falso.fixture("/ws/2/artist/bd13909f-1c29-4c27-a874-d4aaf27c5b1a",
                  "musicbrainz/artist_url-rels.json", {{"inc", "url-rels"}});
    // The two countries are joined in this order and written in capitals. The second has just an
    // English label, which is used as it is.
    falso.responder("/sparql", 200, R"({"results": {"bindings": [
        {"pais": {"value": "http://www.wikidata.org/entity/Q145"}, "n": {"value": "4"},
         "lab": {"xml:lang": "es", "value": "Reino Unido"}},
        {"pais": {"value": "http://www.wikidata.org/entity/Q30"}, "n": {"value": "2"},
         "lab": {"xml:lang": "en", "value": "United States of America"}}]}})");

    const auto m = fuentes::resolver("Fleetwood Mac", "Rumours");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fuente, "musicbrainz");
    EXPECT_EQ(m->paises, "REINO UNIDO / UNITED STATES OF AMERICA");
    // iTunes, Deezer, one MusicBrainz search, HEAD + redirected HEAD, then the nationality:
    // artist search, url-rels and one SPARQL query.
    EXPECT_EQ(falso.peticiones().size(), 8u);
    json guardado = cache().at("fleetwoodmac|rumours");
    // The whole record is compared, nationality included, so the entry must be written after the
    // nationality is known.
    EXPECT_EQ(guardado, json(*m));

    // Clears the request log, so the zero below counts the second lookup alone.
    falso.olvidar();
    // Case, spaces and punctuation drop out of the key, so "FLEETWOOD  MAC!" and "Rumours." give
    // "fleetwoodmac|rumours", the key stored above.
    const auto otra = fuentes::resolver("FLEETWOOD  MAC!", "Rumours.");
    ASSERT_TRUE(otra);
    EXPECT_EQ(*otra, *m);
    EXPECT_EQ(falso.peticiones().size(), 0u);
}

// Every catalogue answered, and none has the album: the miss is kept and not asked again.
TEST_F(Fuentes, NadaEncontradoSeGuardaComoNuloYNoSePreguntaDeNuevo) {
    falso.responder("/search", 200, resultados(json::array()));
    falso.responder("/search/artist", 200, R"({"data": []})");
    falso.responder("/ws/2/release-group", 200, R"({"release-groups": []})");
    EXPECT_FALSE(fuentes::resolver("Daft Punk", "Nada"));
    EXPECT_TRUE(cache().at("daftpunk|nada").is_null());
    // Deezer's track search needs its own empty `data` list. The q parameter singles it out from
    // the iTunes song search, which keeps receiving the empty `results` list set above.
    falso.responder("/search", 200, R"({"data": []})",
                    {{"q", R"(artist:"Daft Punk" track:"Nada")"}});
    EXPECT_FALSE(fuentes::resolver_por_tema("Daft Punk", "Nada"));
    EXPECT_TRUE(cache().at("tema|daftpunk|nada").is_null());
    // The count is taken before repeating both lookups. An unchanged count shows that a stored
    // null is honoured as a known miss, also when the name is written in another case.
    const size_t antes = falso.peticiones().size();
    EXPECT_FALSE(fuentes::resolver("Daft Punk", "Nada"));
    EXPECT_FALSE(fuentes::resolver_por_tema("daft punk", "NADA"));
    EXPECT_EQ(falso.peticiones().size(), antes);
}

// An outage is not a miss: while the catalogues fail (503, an error page, a body cut short,
// Deezer's error object with status 200) nothing is stored for the album or the track, and the
// album is found once they are back.
TEST_F(Fuentes, UnaCaidaNoEnvenenaLaCache) {
    const std::pair<int, std::string> caidas[] = {
        {503, ""},
        {500, "<html>error</html>"},
        {200, R"({"results": [)"},
        {200, prueba::fixture("deezer/error_no_data.json")},
    };
    for (const auto& [estado, cuerpo] : caidas) {
        for (const char* ruta : {"/search", "/search/artist", "/ws/2/release-group"})
            falso.responder(ruta, estado, cuerpo);
        // Reset in each round, so that a flag set by an earlier kind of failure cannot make the
        // check pass. The flag is how a caller tells an outage from a miss, as both return no
        // album.
        bool caido = false;
        EXPECT_FALSE(fuentes::resolver("Daft Punk", "Discovery", &caido)) << cuerpo;
        EXPECT_TRUE(caido);
        EXPECT_FALSE(fuentes::resolver_por_tema("Daft Punk", "One More Time"));
        // The file must not exist at all: even a null entry would turn the outage into a lasting
        // miss.
        EXPECT_FALSE(std::filesystem::exists(datos() / "resueltos.json")) << cuerpo;
    }
    // One catalogue down and the others answering "nothing" is still no verdict.
    falso.responder("/search", 200, resultados(json::array()));
    falso.responder("/ws/2/release-group", 200, R"({"release-groups": []})");
    falso.fixture("/search/artist", "deezer/error_no_data.json");
    EXPECT_FALSE(fuentes::resolver("Daft Punk", "Discovery"));
    EXPECT_FALSE(std::filesystem::exists(datos() / "resueltos.json"));

    // Deezer is still failing at this point. A hit is stored regardless, because an outage
    // elsewhere matters just when nothing was found.
    falso.responder("/search", 200,
                    resultados(json::array({itunes_uno("Daft Punk", "Discovery")})));
    const auto m = fuentes::resolver("Daft Punk", "Discovery");
    ASSERT_TRUE(m);
    EXPECT_EQ(cache().at("daftpunk|discovery").at("album"), "Discovery");
}

TEST_F(Fuentes, ErrorDeDeezerConEstado200EsUnFallo) {
    falso.fixture("/search/artist", "deezer/error_no_data.json");
    falso.fixture("/search", "deezer/error_no_data.json");
    // Called directly, a catalogue function reports the failure by throwing. `resolver` catches
    // this and turns it into an empty result plus the flag.
    EXPECT_THROW(fuentes::deezer_album("Daft Punk", "Discovery"), fuentes::CatalogoCaido);
    EXPECT_THROW(fuentes::deezer_tema("Daft Punk", "One More Time"), fuentes::CatalogoCaido);
}

// The Cover Art Archive answering 404 means no cover; any other failure is an outage.
TEST_F(Fuentes, ArchivoDePortadasCaidoEsUnFallo) {
    // This group has no first-release-date key at all, so the lookup must also cope with a missing
    // date.
    const json lista = {{{"id", "a1"},
                         {"title", "Rumours"},
                         {"primary-type", "Album"},
                         {"artist-credit", json::array({{{"name", "Fleetwood Mac"}}})}}};
    falso.responder("/ws/2/release-group", 200, json{{"release-groups", lista}}.dump());
    EXPECT_FALSE(fuentes::musicbrainz_album("Fleetwood Mac", "Rumours"));  // all 404
    // The 502 is set for HEAD on the three sizes, so whichever is probed first reports a failure
    // instead of a missing cover.
    for (const char* t : {"front-1200", "front-500", "front"})
        falso.responder(std::string("/release-group/a1/") + t, 502, "", {}, "HEAD");
    EXPECT_THROW(fuentes::musicbrainz_album("Fleetwood Mac", "Rumours"), fuentes::CatalogoCaido);
}

TEST_F(Fuentes, ElGuardadoMezclaLoQueOtroProcesoEscribio) {
    // An entry that exists beforehand must survive, null value included, since a null records a
    // known miss.
    prueba::escribir(datos() / "resueltos.json", R"({"previo|x": null})");
    // Another process stores an entry while this lookup is under way.
    falso.en("/search", [this](const Peticion&) {
        // The handler runs after the lookup has checked the cache and before it saves. Writing
        // back the contents read at the start would lose "otro|y", so the save has to merge with
        // what is on disk by then.
        prueba::escribir(datos() / "resueltos.json",
                         R"({"previo|x": null, "otro|y": {"arte": "a", "artista": "Otro"}})");
        return Contestacion{200, resultados(json::array({itunes_uno("Daft Punk", "Discovery")}))};
    });
    ASSERT_TRUE(fuentes::resolver("Daft Punk", "Discovery"));
    const json c = cache();
    EXPECT_TRUE(c.at("previo|x").is_null());
    EXPECT_EQ(c.at("otro|y").at("artista"), "Otro");
    EXPECT_EQ(c.at("daftpunk|discovery").at("paises"), "FRANCIA");
    // No temporary file may be left behind once the save is done.
    EXPECT_FALSE(std::filesystem::exists(datos() / "resueltos.json.tmp"));
}

// A cache that does not parse starts again empty, says so once, and is whole again after the
// next write.
TEST_F(Fuentes, UnaCacheIlegibleEmpiezaDeNuevoYLoDiceUnaVez) {
    // The text breaks off inside `null`, so the whole file is unreadable, not just this entry.
    prueba::escribir(datos() / "resueltos.json", R"({"daftpunk|nada": nu)");
    falso.responder("/search", 200,
                    resultados(json::array({itunes_uno("Daft Punk", "Discovery")})));
    ASSERT_TRUE(fuentes::resolver("Daft Punk", "Discovery"));
    // The second lookup reads the file the first one has repaired, so it must not log the message
    // again.
    ASSERT_TRUE(fuentes::resolver("Daft Punk", "Discovery"));
    EXPECT_TRUE(cache().contains("daftpunk|discovery"));
    const std::string log = prueba::leer(rutas::LOG());
    EXPECT_NE(log.find("  no pude leer resueltos.json (no es JSON valido), lo tomo como vacio\n"),
              std::string::npos);
    // Counts the lines of the whole log, so the test also fails if the lookups write anything
    // besides the one message.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(Fuentes, RegistroGuardadoSinPaisesSeCompleta) {
    // The key shows how names are reduced: accents are stripped, and a letter such as æ, which has
    // no plain base letter, is dropped, so "Ágætis byrjun" becomes "agtisbyrjun".
    prueba::escribir(datos() / "resueltos.json", R"({"sigurros|agtisbyrjun": {
        "artista": "Sigur Ros", "album": "Ágætis byrjun", "anio": "1999", "arte": "http://a/b.jpg",
        "fuente": "deezer", "artista_pedido": "Sigur Rós", "propio": 1}})");
    const auto m = fuentes::resolver("Sigur Rós", "Ágætis byrjun");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->paises, "ISLANDIA");
    EXPECT_EQ(falso.peticiones().size(), 0u);
    // "propio" is not part of the lookup record. It survives because the nationality is added to
    // the stored entry, where rebuilding the entry from the record would drop it.
    const json e = cache().at("sigurros|agtisbyrjun");
    EXPECT_EQ(e.at("paises"), "ISLANDIA");
    EXPECT_EQ(e.at("propio"), 1);  // nothing else of the entry is lost
}

// Names wholly in other scripts get keys of their own instead of one shared empty key.
TEST_F(Fuentes, NombresEnOtraEscrituraNoCompartenClave) {
    // The name is kept as written in the key, followed by the bar and an empty album. The null
    // marks this one artist as a known miss.
    prueba::escribir(datos() / "resueltos.json", R"({"きのこ帝国|": null})");
    EXPECT_FALSE(fuentes::resolver("きのこ帝国"));
    EXPECT_EQ(falso.peticiones().size(), 0u);
    falso.responder("/search", 200,
                    resultados(json::array({itunes_uno("ゆらゆら帝国", "空洞です")})));
    // With one shared empty key, this artist would run into the null stored for the other and come
    // back as not found.
    const auto m = fuentes::resolver("ゆらゆら帝国");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->album, "空洞です");
    EXPECT_EQ(m->paises, "");  // no nationality lookup for such names
    EXPECT_TRUE(cache().contains("ゆらゆら帝国|"));
    // Album titles in other scripts must count as well, or two albums of the same artist would
    // overwrite each other.
    EXPECT_NE(fuentes::clave_album("Кино", "Группа крови"), fuentes::clave_album("Кино", "Звезда"));
    EXPECT_EQ(fuentes::clave_album("Sigur Rós", ""), "sigurros|");
    // In keys punctuation vanishes without leaving a space: "AC/DC" gives "acdc", whereas the
    // search query turns it into "AC DC".
    EXPECT_EQ(fuentes::clave_tema("AC/DC", "T.N.T."), "tema|acdc|tnt");
}

}  // namespace
