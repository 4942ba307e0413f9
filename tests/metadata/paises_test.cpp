/*
 * Runs paises::de_la_banda against a scripted local server and checks three things: the text
 * returned, the requests that reached the server and what paises.json holds afterwards. The
 * replies follow the path of one lookup: artist search, the artist's url-rels for a Wikidata item,
 * SPARQL questions about that item, then the members through artist-rels, and finally the artist's
 * own country. A test must register its replies before it makes the call. Failing replies and a
 * short time budget show which outcomes are stored and which leave the key absent.
 */
#include "metadata/paises.hpp"

#include <gtest/gtest.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "comun.hpp"
#include "net/http.hpp"

namespace {

using nlohmann::json;
using prueba::Contestacion;
using prueba::Peticion;

// One SPARQL result row. With n left null the row has no count, as in the answer about origin;
// when given, it is text because SPARQL JSON carries its literals as strings.
json fila(const std::string& q, const std::string& lengua, const std::string& nombre,
          const char* n = nullptr) {
    json f = {{"pais", {{"type", "uri"}, {"value", "http://www.wikidata.org/entity/" + q}}},
              {"lab", {{"xml:lang", lengua}, {"type", "literal"}, {"value", nombre}}}};
    if (n) f["n"] = {{"datatype", "http://www.w3.org/2001/XMLSchema#integer"}, {"value", n}};
    return f;
}

// Callers can pass a braced list of rows: its elements are objects, not key and value pairs, so
// nlohmann builds an array from it.
std::string filas(const json& f) {
    return json{{"results", {{"bindings", f}}}}.dump();
}

class Paises : public prueba::ConServicios {
  protected:
    // An artist found by the search, with or without a Wikidata item.
    void artista(json a, const std::string& qid = "") {
        // Top score, and the only candidate in the reply, so the tests that use this helper settle
        // on this artist at the first search.
        a["score"] = 100;
        falso.responder("/ws/2/artist", 200, json{{"artists", json::array({a})}}.dump());
        json rels = json::array();
        if (!qid.empty())
            rels.push_back({{"type", "wikidata"},
                            {"url", {{"resource", "https://www.wikidata.org/wiki/" + qid}}}});
        // The inc condition keeps this reply apart from the one miembros() registers on the same
        // path.
        falso.responder("/ws/2/artist/" + a["id"].get<std::string>(), 200,
                        json{{"relations", rels}}.dump(), {{"inc", "url-rels"}});
    }
    void miembros(const std::string& grupo, const json& relaciones) {
        falso.responder("/ws/2/artist/" + grupo, 200, json{{"relations", relaciones}}.dump(),
                        {{"inc", "artist-rels"}});
    }
    // Backward because the relation runs from member to band and is being read from the band's
    // side.
    static json miembro(const std::string& id) {
        return {{"type", "member of band"}, {"direction", "backward"}, {"artist", {{"id", id}}}};
    }
    // Empty text becomes an empty object, so a test can ask contains() before anything is stored;
    // json::parse would throw on it.
    json cache() {
        const std::string t = prueba::leer(datos() / "paises.json");
        return t.empty() ? json::object() : json::parse(t);
    }
};

TEST_F(Paises, MiembrosDeWikidataPorNumeroDeMiembros) {
    artista({{"id", "soda"}, {"name", "Soda Stereo"}, {"type", "Group"}, {"country", "AR"}},
            "Q1052139");
    // The rows come with the smaller count first, and Argentina comes in two languages. The
    // expected text shows that countries are ordered by n and that Q414 is named once, in Spanish.
    falso.responder("/sparql", 200,
                    filas({fila("Q77", "es", "Uruguay", "1"), fila("Q414", "en", "Argentina", "3"),
                           fila("Q414", "es", "Argentina", "3")}));
    EXPECT_EQ(paises::de_la_banda("Soda Stereo", "es"), "ARGENTINA / URUGUAY");
    // The key is the language, a bar and the name folded to lower case without its space.
    EXPECT_EQ(cache().at("es|sodastereo"), "ARGENTINA / URUGUAY");

    // Exactly three requests: search, url-rels, SPARQL. Once Wikidata has answered, no member is
    // asked about.
    const auto ps = falso.peticiones();
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0].param("query"), "artist:\"Soda Stereo\"");
    EXPECT_EQ(ps[0].param("limit"), "5");
    EXPECT_EQ(ps[0].param("fmt"), "json");
    EXPECT_EQ(ps[1].param("inc"), "url-rels");
    EXPECT_EQ(ps[2].param("format"), "json");
    // Compared character by character, line breaks and indentation included, so a change to the
    // query's layout has to be made here too.
    EXPECT_EQ(ps[2].param("query"),
              "\nSELECT ?pais ?lab (COUNT(DISTINCT ?m) AS ?n) WHERE {\n"
              "  { wd:Q1052139 wdt:P527 ?m . } UNION { ?m wdt:P463 wd:Q1052139 . }\n"
              "  ?m wdt:P27 ?pais .\n"
              "  ?pais rdfs:label ?lab . FILTER(LANG(?lab) IN (\"es\", \"en\"))\n"
              "}\nGROUP BY ?pais ?lab\nORDER BY DESC(?n)\n");
    for (const auto& p : ps) EXPECT_FALSE(p.cabecera("User-Agent").empty());

    // Served from the cache from now on.
    falso.olvidar();
    // Upper case folds to the same key, so the stored answer serves this spelling as well.
    EXPECT_EQ(paises::de_la_banda("SODA STEREO", "es"), "ARGENTINA / URUGUAY");
    EXPECT_EQ(falso.peticiones().size(), 0u);
}

TEST_F(Paises, AlemanConInglesDeRespaldoYComoMuchoTres) {
    // The call below passes no language, so it has to come from this setting.
    prueba::escribir(datos() / "config.json", R"({"idioma": "de"})");
    artista({{"id", "k"}, {"name", "Kraftwerk"}, {"type", "Group"}}, "Q5");
    // Q183 has both labels and the German one wins; Q145 has only an English one, which is used.
    // The two countries with 3 keep their row order, and Italien, fourth with 1, is dropped.
    falso.responder(
        "/sparql", 200,
        filas({fila("Q183", "de", "Deutschland", "4"), fila("Q183", "en", "Germany", "4"),
               fila("Q145", "en", "United Kingdom", "3"), fila("Q142", "de", "Frankreich", "3"),
               fila("Q38", "de", "Italien", "1")}));
    EXPECT_EQ(paises::de_la_banda("Kraftwerk"), "DEUTSCHLAND / UNITED KINGDOM / FRANKREICH");
    EXPECT_TRUE(cache().contains("de|kraftwerk"));
    EXPECT_NE(falso.peticiones().back().param("query").find("IN (\"de\", \"en\")"),
              std::string::npos);
}

TEST_F(Paises, SinGrupoPruebaPersonaYLuegoOrigen) {
    artista({{"id", "p"}, {"name", "Björk"}, {"type", "Person"}}, "Q42");
    std::vector<std::string> orden;
    // The handler tells the questions apart by the property they mention and answers the first two
    // with no rows, which pushes the lookup on to the origin question.
    falso.en("/sparql", [&orden](const Peticion& p) {
        const std::string q = p.param("query");
        orden.push_back(q.find("P527") != std::string::npos   ? "grupo"
                        : q.find("P495") != std::string::npos ? "origen"
                                                              : "persona");
        if (orden.back() != "origen") return Contestacion{200, filas(json::array())};
        return Contestacion{200, filas(json::array({fila("Q189", "es", "Islandia")}))};
    });
    EXPECT_EQ(paises::de_la_banda("Bjork", "es"), "ISLANDIA");
    // The group question goes first even though the search reply says Person.
    EXPECT_EQ(orden, (std::vector<std::string>{"grupo", "persona", "origen"}));
}

// A solo artist without a Wikidata item: never member by member; the ISO table's name.
TEST_F(Paises, SolistaConCodigoIso) {
    json cohen = json::parse(prueba::fixture("musicbrainz/artist.json"));
    artista(cohen);
    // The name comes from the table in Spanish although the call asks for English.
    EXPECT_EQ(paises::de_la_banda("Leonard Cohen", "en"), "CANADÁ");
    EXPECT_EQ(falso.cuantas("", {{"inc", "artist-rels"}}), 0u);
    EXPECT_EQ(falso.cuantas("/sparql"), 0u);
}

TEST_F(Paises, MiembroPorMiembro) {
    // A city as area and no country, so nothing here can answer before the members do.
    artista({{"id", "g"},
             {"name", "Los Jaivas"},
             {"type", "Group"},
             {"area", {{"type", "City"}, {"name", "Viña del Mar"}}}});
    // Besides four distinct members, the list has m1 twice, an entry without an artist and a
    // relation of another type; the last two must be ignored.
    miembros("g", {miembro("m1"),
                   miembro("m2"),
                   miembro("m1"),
                   miembro("m3"),
                   miembro("m4"),
                   {{"type", "member of band"}},
                   {{"type", "parent"}, {"artist", {{"id", "x"}}}}});
    falso.responder("/ws/2/artist/m1", 200, R"({"country": "CL"})");
    // Without a country code, an area of type Country is accepted, and its bracketed tail is
    // removed from the name.
    falso.responder("/ws/2/artist/m2", 200,
                    R"j({"area": {"type": "Country", "name": "Argentina (república)"}})j");
    falso.responder("/ws/2/artist/m3", 200, R"({"country": "CL"})");
    falso.responder("/ws/2/artist/m4", 500, "");
    // CL is counted for m1 and m3, AR for m2 alone, hence Chile first. The failure of m4 does not
    // stop the result from being stored.
    EXPECT_EQ(paises::de_la_banda("Los Jaivas", "es"), "CHILE / ARGENTINA");
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m1"), 1u);  // listed twice, asked once
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m4"), 3u);  // three attempts, then passed over
    EXPECT_EQ(falso.cuantas("/ws/2/artist/x"), 0u);
    EXPECT_EQ(cache().at("es|losjaivas"), "CHILE / ARGENTINA");
}

TEST_F(Paises, ComoMuchoOchoMiembros) {
    artista({{"id", "g"}, {"name", "Orquesta"}, {"type", "Group"}});
    json rels = json::array();
    // Ten members are offered; the checks on m8 and m9 pin the limit at eight.
    for (int i = 1; i <= 10; ++i) {
        rels.push_back(miembro("m" + std::to_string(i)));
        falso.responder("/ws/2/artist/m" + std::to_string(i), 200, R"({"country": "UY"})");
    }
    miembros("g", rels);
    EXPECT_EQ(paises::de_la_banda("Orquesta", "es"), "URUGUAY");
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m8"), 1u);
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m9"), 0u);
}

// A city is never a nationality; a computation that succeeded and found nothing is stored.
TEST_F(Paises, CiudadNoCuentaYElVacioExitosoSeGuarda) {
    artista({{"id", "c"},
             {"name", "Ciudad"},
             {"type", "Group"},
             {"area", {{"type", "City"}, {"name", "Buenos Aires"}}}});
    miembros("c", json::array());
    EXPECT_EQ(paises::de_la_banda("Ciudad", "es"), "");
    // at() throws on a missing key, so this tells a stored empty answer from one that was never
    // stored.
    EXPECT_EQ(cache().at("es|ciudad"), "");
    falso.olvidar();
    EXPECT_EQ(paises::de_la_banda("Ciudad", "es"), "");
    EXPECT_EQ(falso.peticiones().size(), 0u);
}

TEST_F(Paises, NombreSinLetrasLatinasNoPreguntaNada) {
    EXPECT_EQ(paises::de_la_banda("きのこ帝国", "es"), "");
    EXPECT_EQ(paises::de_la_banda("!!!", "es"), "");
    EXPECT_EQ(falso.peticiones().size(), 0u);
    // The cache file is not even created, so this empty answer is not a stored one.
    EXPECT_FALSE(std::filesystem::exists(datos() / "paises.json"));
}

TEST_F(Paises, MusicBrainzCaidoTresIntentosYNadaGuardado) {
    falso.responder("/ws/2/artist", 503, "");
    EXPECT_EQ(paises::de_la_banda("Soda Stereo", "es"), "");
    EXPECT_EQ(falso.cuantas("/ws/2/artist"), 3u);
    const auto s = dormido();
    // The exact waits, in order, for the three failed attempts.
    EXPECT_EQ(s, (std::vector<double>{2, 5, 10}));
    EXPECT_FALSE(cache().contains("es|sodastereo"));
}

// Once the pass has run out of time no member is asked, nothing is retried or waited for, and
// the half-made answer is not stored.
TEST_F(Paises, FueraDeTiempoNiReintentosNiEsperasYNadaGuardado) {
    artista({{"id", "g"}, {"name", "Los Jaivas"}, {"type", "Group"}});
    miembros("g", {miembro("m1"), miembro("m2"), miembro("m3")});
    // A real sleep, longer than the 0.5 budget below, so that the time runs out while this request
    // is under way.
    falso.en("/ws/2/artist/m1", [](const prueba::Peticion&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return prueba::Contestacion{200, R"({"country": "CL"})"};
    });
    falso.responder("/ws/2/artist/m2", 200, R"({"country": "AR"})");
    falso.responder("/ws/2/artist/m3", 200, R"({"country": "CL"})");
    {
        // The braces end the budget's scope before the checks run.
        const http::Plazo plazo(0.5);  // cut during the first member's request
        paises::de_la_banda("Los Jaivas", "es");
    }
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m1"), 1u);
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m2"), 0u);
    EXPECT_EQ(falso.cuantas("/ws/2/artist/m3"), 0u);
    // 2 is the shortest retry wait, so shorter pauses between requests are still allowed.
    for (double s : dormido()) EXPECT_LT(s, 2) << "a retry wait";
    EXPECT_FALSE(cache().contains("es|losjaivas"));
}

// Wikidata fails: what the members give is kept; with nothing found, nothing is stored.
TEST_F(Paises, FalloParcialSeGuardaFalloVacioNo) {
    artista({{"id", "g"}, {"name", "Grupo"}, {"type", "Group"}}, "Q9");
    falso.responder("/sparql", 500, "");
    miembros("g", json::array({miembro("m1")}));
    falso.responder("/ws/2/artist/m1", 200, R"({"country": "MX"})");
    EXPECT_EQ(paises::de_la_banda("Grupo", "es"), "MÉXICO");
    EXPECT_EQ(cache().at("es|grupo"), "MÉXICO");

    // The same Wikidata failure, but no members to make up for it. The empty answer is then not
    // stored, unlike that of Ciudad, where every reply succeeded.
    artista({{"id", "h"}, {"name", "Otro"}, {"type", "Group"}}, "Q10");
    miembros("h", json::array());
    EXPECT_EQ(paises::de_la_banda("Otro", "es"), "");
    EXPECT_FALSE(cache().contains("es|otro"));
}

TEST_F(Paises, SegundaBusquedaSiLaPrimeraNoConvence) {
    // The quoted search finds only another name with a low score, so the looser one in parentheses
    // follows; there "Sui-Generis" is accepted despite the hyphen.
    falso.responder("/ws/2/artist", 200,
                    R"({"artists": [{"id": "a", "name": "Otra Cosa", "score": 60}]})",
                    {{"query", "artist:\"Sui Generis\""}});
    falso.responder("/ws/2/artist", 200,
                    R"({"artists": [{"id": "b", "name": "Sui-Generis", "score": 90,
                                     "type": "Group", "country": "AR"}]})",
                    {{"query", "artist:(Sui Generis)"}});
    falso.responder("/ws/2/artist/b", 200, R"({"relations": []})", {{"inc", "url-rels"}});
    miembros("b", json::array());
    EXPECT_EQ(paises::de_la_banda("Sui Generis", "es"), "ARGENTINA");
}

TEST_F(Paises, LimpiarNombreDePais) {
    // Some long official names are cut at their tail, but "Reino de España" stays whole, so
    // cutting at "de" is not a general rule. Every bracketed part goes, even two in a row.
    const std::pair<const char*, const char*> casos[] = {
        {"Estados Unidos de América", "Estados Unidos"},
        {"Reino Unido de Gran Bretaña e Irlanda del Norte", "Reino Unido"},
        {"República de Corea", "Corea del Sur"},
        {"Paises Bajos", "Países Bajos"},
        {"Reino de España (país)", "Reino de España"},
        {"Georgia (país) (Cáucaso)", "Georgia"},
        {"Francia", "Francia"},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(paises::_limpiar(entrada), esperado);
}

}  // namespace
