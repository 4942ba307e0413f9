// Genre tags, style filtering and display, and the weighted top styles.
#include <gmock/gmock.h>

#include "listening/lastfm_prueba.hpp"

using lastfm_datos::ItemEstilo;
using lastfm_datos::Json;
using lastfm_datos::Tag;

TEST(EsEstilo, Table) {
    // The limit is 26 characters after trimming, counted as letters and not bytes. "album" and
    // "albums" are refused as whole words only, so "albumrock" passes; years and decades are
    // refused only when they are the entire tag, so "90s rock" passes, and so does "12345" with
    // its five digits.
    const std::pair<std::string, bool> casos[] = {
        {"rock", true},
        {"  Post-Rock  ", true},
        {"", false},
        {"   ", false},
        {std::string(26, 'a'), true},
        {std::string(27, 'a'), false},
        {"ñññññññññññññññññññññññññ", true},  // 25 characters, 50 bytes
        {"seen live", false},
        {"Seen Live", false},
        {"albums i own", false},
        {"albums to buy", false},
        {"album rock", false},
        {"albumrock", true},
        {"bands i saw", false},
        {"artist", true},
        {"british", false},
        {"new zealand", false},
        {"80s", false},
        {"2000s", false},
        {"1990", false},
        {"12345", true},
        {"8-bit", true},
        {"90s rock", true},
    };
    for (const auto& [tag, es] : casos) EXPECT_EQ(lastfm_datos::_es_estilo(tag), es) << tag;
}

TEST(Presentable, Table) {
    // Each piece between spaces or hyphens is treated on its own: known acronyms go in capitals,
    // even inside "rnb-soul", and the others get a capital first letter and the rest in lower
    // case. The ends are trimmed but inner double spaces stay, and "é" is raised as one letter
    // although it takes two bytes.
    const std::pair<const char*, const char*> casos[] = {
        {"post-rock", "Post-Rock"}, {"idm", "IDM"},
        {"uk garage", "UK Garage"}, {"drum and bass", "Drum And Bass"},
        {"k-pop", "K-Pop"},         {"80s", "80s"},
        {"  HIP HOP ", "Hip Hop"},  {"électro", "Électro"},
        {"jpop", "JPOP"},           {"a  b", "A  B"},
        {"rnb-soul", "RNB-Soul"},
    };
    for (const auto& [tag, forma] : casos) EXPECT_EQ(lastfm_datos::_presentable(tag), forma) << tag;
}

// Gives each artist its own tag reply, so that one test can mix good, empty and failing ones.
class Estilos : public prueba::ConLastfm {
  protected:
    void tags(const std::string& artista, const Json& lista) {
        Json t = Json::array();
        for (const auto& par : lista) t.push_back(Json{{"name", par[0]}, {"count", par[1]}});
        // The reply is tied to the artist parameter; without it, the last one registered would
        // answer for all of them.
        lastfm("artist.gettoptags", Json{{"toptags", {{"tag", t}}}}.dump(), {{"artist", artista}});
    }
};

TEST_F(Estilos, TagsFromRealRepliesCachedForGood) {
    lastfm("artist.gettoptags", prueba::fixture("lastfm/artist.gettoptags.json"));
    auto t = lastfm_datos::tags_de(cfg, "Cristobal Tapia de Veer");
    // Has to stop the test if the size is wrong, since t[0] is read next.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], (Tag{"electronic", 100}));
    auto p = falso.peticiones().at(0);
    EXPECT_EQ(p.param("artist"), "Cristobal Tapia de Veer");
    EXPECT_EQ(p.param("autocorrect"), "1");
    // Stored as [name, count] pairs under the artist's name as asked.
    EXPECT_EQ(archivo("tags_artista.json")["Cristobal Tapia de Veer"][0],
              Json({"electronic", 100}));
    // Equal to the first result, so the pairs come back from the file unchanged; the count below
    // shows that no second request was made.
    EXPECT_EQ(lastfm_datos::tags_de(cfg, "Cristobal Tapia de Veer"), t);
    EXPECT_EQ(pedidos("artist.gettoptags"), 1u);

    lastfm("artist.gettoptags", prueba::fixture("lastfm/artist.gettoptags_single_legacy.json"));
    EXPECT_EQ(lastfm_datos::tags_de(cfg, "Otro"), (std::vector<Tag>{{"electronic", 100}}));
}

TEST_F(Estilos, ZeroCountsDroppedThirteenthNeverReadFailureStoresNothing) {
    Json lista = Json::array();
    // Fourteen tags, t0 to t13, with a count of 0 for t3.
    for (int i = 0; i < 14; ++i) lista.push_back({"t" + std::to_string(i), i == 3 ? "0" : "50"});
    tags("A", lista);
    auto t = lastfm_datos::tags_de(cfg, "A");
    // The cut to twelve comes before the zeros are dropped: t0 to t11 less t3 leaves 11. Dropping
    // first would have let t12 in, and the last one would not be t11.
    EXPECT_EQ(t.size(), 11u);  // 12 read, one of them 0
    EXPECT_EQ(t.back().first, "t11");

    tags("Vacio", Json::array({{"rock", "0"}}));
    EXPECT_TRUE(lastfm_datos::tags_de(cfg, "Vacio").empty());
    // A good reply with nothing usable is stored as an empty list, so that artist is not asked
    // about again.
    EXPECT_EQ(archivo("tags_artista.json")["Vacio"], Json::array());

    // One count that is not a number spoils the whole reply, which is then treated like the error
    // object below.
    tags("Malo", Json::array({{"rock", "12a"}}));
    falso.responder("/2.0/", 200,
                    R"({"error":6,"message":"The artist you supplied could not be found"})",
                    {{"method", "artist.gettoptags"}, {"artist", "Falla"}});
    EXPECT_TRUE(lastfm_datos::tags_de(cfg, "Malo").empty());
    EXPECT_TRUE(lastfm_datos::tags_de(cfg, "Falla").empty());
    // The caller sees the same empty list as for "Vacio", but nothing is stored, so the next call
    // asks again.
    EXPECT_FALSE(archivo("tags_artista.json").contains("Malo"));
    EXPECT_FALSE(archivo("tags_artista.json").contains("Falla"));
}

TEST_F(Estilos, TopEstilosWeightsTiesRoundingAndProgress) {
    // Each tag adds plays * count / 100. For B, rock gives 33 * 100 / 100 = 33 and shoegaze 33 *
    // 33 / 100 = 10.89. A's other three tags are not styles and add nothing.
    lastfm("user.gettopartists",
           prueba::top_artistas({{"A", "200"}, {"B", "33"}, {"C", "10"}, {"D", "5"}}));
    tags("A",
         Json::array({{"rock", "100"}, {"seen live", "60"}, {"british", "40"}, {"90s", "30"}}));
    // "Rock" and " dream pop" check that tags are added up without regard to case or outer blanks:
    // the first joins A's "rock".
    tags("B", Json::array({{"Rock", "100"}, {"shoegaze", "33"}, {" dream pop", "33"}}));
    tags("C", Json::array({{"idm", "100"}}));
    // A failure for one artist must neither stop the sum nor skip its progress notice.
    falso.responder("/2.0/", 500, "x", {{"method", "artist.gettoptags"}, {"artist", "D"}});

    std::vector<std::tuple<int, int, std::string>> avisos;
    auto lista = lastfm_datos::top_estilos(
        cfg, "overall", 150,
        [&](int i, int n, const std::string& a) { avisos.emplace_back(i, n, a); });
    // rock 200 + 33; shoegaze and dream pop tie at 10.89 and keep the order first met.
    EXPECT_EQ(lista, (std::vector<ItemEstilo>{
                         {"Rock", 233}, {"Shoegaze", 10.89}, {"Dream Pop", 10.89}, {"IDM", 10}}));
    // The position counts from 1 and the total is the number of artists; D is announced too,
    // although its tags fail.
    EXPECT_THAT(avisos,
                testing::ElementsAre(std::make_tuple(1, 4, "A"), std::make_tuple(2, 4, "B"),
                                     std::make_tuple(3, 4, "C"), std::make_tuple(4, 4, "D")));
    // This limit is the number of artists to weigh, not the 150 styles wanted.
    EXPECT_EQ(falso.peticiones().at(0).param("limit"), "120");
    EXPECT_EQ(tops()["estilos|overall|150"]["datos"], Json(lista));

    // The count is part of the cache key, so asking for 2 does not reuse the list of 150: the
    // artists are requested again and the sum is redone.
    EXPECT_EQ(lastfm_datos::top_estilos(cfg, "overall", 2),
              (std::vector<ItemEstilo>{{"Rock", 233}, {"Shoegaze", 10.89}}));
    // Tags of A, B and C come from their cache; D failed and is asked again.
    EXPECT_EQ(pedidos("artist.gettoptags"), 5u);
    EXPECT_EQ(pedidos("user.gettopartists"), 2u);
}

TEST_F(Estilos, NoStylesGivesAnEmptyListServedFromTheCache) {
    lastfm("user.gettopartists", prueba::top_artistas({{"A", "10"}}));
    tags("A", Json::array({{"seen live", "100"}}));
    EXPECT_TRUE(lastfm_datos::top_estilos(cfg, "7day", 150).empty());
    EXPECT_TRUE(lastfm_datos::top_estilos(cfg, "7day", 150).empty());
    // An empty result is stored too; otherwise a user without styles would cause new requests
    // every time.
    EXPECT_EQ(pedidos("user.gettopartists"), 1u);

    falso.responder("/2.0/", 500, "x", {{"method", "user.gettopartists"}});
    // Unlike one artist's tags, the list of artists is indispensable, so its failure reaches the
    // caller. Another period is used because "7day" would be served from the cache.
    EXPECT_THROW(lastfm_datos::top_estilos(cfg, "1month", 150), http::ErrorHttp);
    EXPECT_FALSE(tops().contains("estilos|1month|150"));
}
