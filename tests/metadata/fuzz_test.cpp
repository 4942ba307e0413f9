// Mutated real replies (truncated, bytes changed, members of the wrong type) must never crash a
// catalogue or the nationality lookup: they count as nothing found, or as a failed catalogue.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

#include "comun.hpp"
#include "metadata/catalogos.hpp"

namespace {

using nlohmann::json;

// Every value of a document, as JSON pointers.
void punteros(const json& j, const json::json_pointer& p, std::vector<json::json_pointer>& out) {
    out.push_back(p);
    if (j.is_object())
        for (const auto& [k, v] : j.items()) punteros(v, p / k, out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) punteros(j[i], p / i, out);
}

// One mutation of a reply: truncation, a few changed bytes, or one value of the wrong type.
std::string mutar(const std::string& original, std::mt19937& g) {
    const int tipo = std::uniform_int_distribution<int>(0, 2)(g);
    if (tipo == 0)
        return original.substr(0, std::uniform_int_distribution<size_t>(0, original.size())(g));
    if (tipo == 1) {
        std::string s = original;
        for (int i = 0; i < 4; ++i)
            s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(g)] =
                static_cast<char>(std::uniform_int_distribution<int>(0, 255)(g));
        return s;
    }
    json j = json::parse(original);
    std::vector<json::json_pointer> ps;
    punteros(j, json::json_pointer(), ps);
    const json reemplazos[] = {
        nullptr, 7, -1.5, "x", json::array(), json::object(), true, json::array({1, "a"})};
    for (int i = 0; i < 3; ++i) {
        const auto& p = ps[std::uniform_int_distribution<size_t>(0, ps.size() - 1)(g)];
        if (!j.contains(p)) continue;
        j[p] = reemplazos[std::uniform_int_distribution<size_t>(0, std::size(reemplazos) - 1)(g)];
    }
    return j.dump();
}

class Fuzz : public prueba::ConServicios {};

TEST_F(Fuzz, RespuestasMutadasNuncaRompenYCuentanComoNada) {
    struct Ruta {
        const char* ruta;
        const char* fixture;
    };
    const Ruta rutas[] = {
        {"/search", "itunes/search_album.json"},
        {"/search", "itunes/search_song.json"},
        {"/search", "deezer/search.json"},
        {"/search/artist", "deezer/search_artist.json"},
        {"/artist/27/albums", "deezer/artist_albums.json"},
        {"/ws/2/release-group", "musicbrainz/release-group_search.json"},
        {"/ws/2/artist", "musicbrainz/artist_search.json"},
        {"/ws/2/artist/bd13909f-1c29-4c27-a874-d4aaf27c5b1a", "musicbrainz/artist_url-rels.json"},
        {"/sparql", "wikidata/sparql.json"},
    };
    std::mt19937 g(20240611);
    falso.responder("/release-group/416bb5e5-c7d1-3977-8fd7-7c9daf6c2be6/front-1200", 200, "");
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        for (const auto& r : rutas)
            falso.responder(r.ruta, 200, mutar(prueba::fixture(r.fixture), g));
        // A reply cut short or garbled may be an outage (CatalogoCaido); nothing else may escape.
        auto valido = [](auto&& consulta) {
            try {
                const std::optional<fuentes::Meta> m = consulta();
                return !m || !m->arte.empty();
            } catch (const fuentes::CatalogoCaido&) {
                return true;
            }
        };
        EXPECT_NO_THROW({
            EXPECT_TRUE(valido([] {
                return fuentes::itunes_album("Pyotr Ilyich Tchaikovsky", "This is Tchaikovsky");
            }));
            EXPECT_TRUE(
                valido([] { return fuentes::itunes_album("Pyotr Ilyich Tchaikovsky", ""); }));
            EXPECT_TRUE(
                valido([] { return fuentes::itunes_tema("Jack Johnson", "Jack Johnson"); }));
            EXPECT_TRUE(valido([] { return fuentes::deezer_album("Daft Punk", "Discovery"); }));
            EXPECT_TRUE(
                valido([] { return fuentes::deezer_tema("Michael Jackson", "Billie Jean"); }));
            EXPECT_TRUE(
                valido([] { return fuentes::musicbrainz_album("Fleetwood Mac", "Rumours"); }));
            paises::de_la_banda("Fleetwood Mac " + std::to_string(vuelta), "es");
        }) << "vuelta "
           << vuelta;
    }
    // Whatever the replies, both entry points answer and cache something for their key.
    EXPECT_NO_THROW(fuentes::resolver("Daft Punk", "Discovery"));
    EXPECT_NO_THROW(fuentes::resolver_por_tema("Michael Jackson", "Billie Jean"));
}

}  // namespace
