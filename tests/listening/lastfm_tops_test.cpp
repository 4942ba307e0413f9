// Top albums, artists, artist names and the top track.
#include <gmock/gmock.h>

#include "listening/lastfm_prueba.hpp"

using lastfm_datos::ItemBanda;
using lastfm_datos::ItemDisco;
using lastfm_datos::ItemEstilo;
using lastfm_datos::Json;

// Checks the ranked lists of albums, artists and artist names, and the single top track, each
// built from one Last.fm reply. A call first looks for a result stored under its kind, period and,
// for lists, length; otherwise it asks the service, drops unusable rows, cuts the list to length
// and stores it. An empty list is a valid stored answer, whereas a missing top track is stored as
// null and asked for again. Errors reach the caller and store nothing.
class Tops : public prueba::ConLastfm {};

// For 2 albums 9 are asked for, which leaves spare rows to replace those dropped for lack of a
// cover. The cover address is rewritten to the 770x0 size.
TEST_F(Tops, TopDiscosFromRealReplyLimitsAndCache) {
    lastfm("user.gettopalbums", prueba::fixture("lastfm/user.gettopalbums.json"));
    auto lista = lastfm_datos::top_discos(cfg, "7day", 2);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].artista, "The Ataris");
    EXPECT_THAT(lista[0].arte, testing::HasSubstr("/i/u/770x0/"));
    EXPECT_GT(lista[0].reproducciones, 0);
    auto p = falso.peticiones().at(0);
    EXPECT_EQ(p.param("period"), "7day");
    EXPECT_EQ(p.param("limit"), "9");
    // The cache keeps keys sorted: compared as maps, not as texts in order.
    EXPECT_EQ(lastfm_datos::Cache(tops()["discos|7day|2"]["datos"]),
              lastfm_datos::Cache(Json(lista)));

    EXPECT_EQ(lastfm_datos::top_discos(cfg, "7day", 2), lista);  // served from the cache
    EXPECT_EQ(pedidos("user.gettopalbums"), 1u);
}

// Albums ask for 2n + 5 rows up to 400: 4 gives 13, and 200 would give 405 but is held at 400.
// Artists ask for 2n up to 200, and plain names for exactly n, since they need no picture.
TEST_F(Tops, LimitsOfEveryList) {
    struct Caso {
        int n;
        const char* discos;
        const char* bandas;
    } casos[] = {{1, "7", "2"}, {4, "13", "8"}, {100, "205", "200"}, {200, "400", "200"}};
    lastfm("user.gettopalbums", R"({"topalbums":{"album":[]}})");
    lastfm("user.gettopartists", R"({"topartists":{"artist":[]}})");
    for (const auto& c : casos) {
        // Clears the recorded requests so that the indexes below start from 0 in each round. The
        // period is the same throughout; the changing n keeps earlier rounds from answering out of
        // the cache.
        falso.olvidar();
        lastfm_datos::top_discos(cfg, "overall", c.n);
        lastfm_datos::top_bandas(cfg, "overall", c.n);
        lastfm_datos::top_bandas_texto(cfg, "overall", c.n);
        auto ps = falso.peticiones();
        ASSERT_EQ(ps.size(), 3u);
        EXPECT_EQ(ps[0].param("limit"), c.discos) << c.n;
        EXPECT_EQ(ps[1].param("limit"), c.bandas) << c.n;
        EXPECT_EQ(ps[2].param("limit"), std::to_string(c.n));
    }
}

TEST_F(Tops, SingleObjectRowAndCoverlessAlbumsDropped) {
    // With one result the album is an object, not a list, and must still give one row.
    lastfm("user.gettopalbums", R"({"topalbums":{"album":{"name":"Solo","playcount":"3",
        "artist":{"name":"A"},"image":[{"#text":"https://h/i/u/300x300/s.jpg"}]}}})");
    EXPECT_EQ(lastfm_datos::top_discos(cfg, "1month", 4),
              (std::vector<ItemDisco>{{"A", "Solo", 3, "https://h/i/u/770x0/s.jpg"}}));

    // Neither row has a usable picture: x has only empty addresses and y has no images at all. A
    // different period is used so that the list stored above is not served.
    lastfm("user.gettopalbums", R"({"topalbums":{"album":[
        {"name":"x","artist":{"name":"A"},"image":[{"#text":""},{"#text":""}]},
        {"name":"y","image":[]}]}})");
    EXPECT_TRUE(lastfm_datos::top_discos(cfg, "3month", 4).empty());
    EXPECT_EQ(tops()["discos|3month|4"]["datos"], Json::array());
    EXPECT_TRUE(lastfm_datos::top_discos(cfg, "3month", 4).empty());
    EXPECT_EQ(pedidos("user.gettopalbums"), 2u);  // the empty list is served from the cache
}

// Covers a play count that is not a number, an error message sent with status 200, a failed status
// and a body that is not JSON.
TEST_F(Tops, FailuresReachTheCallerAndNothingIsCached) {
    const std::pair<int, const char*> casos[] = {
        {200,
         R"({"topalbums":{"album":[{"name":"x","playcount":"12a","image":[{"#text":"u"}]}]}})"},
        {200, R"({"error":8,"message":"Operation failed"})"},
        {503, "busy"},
        {200, "not json"}};
    for (const auto& [estado, cuerpo] : casos) {
        // No method is given, so the same reply serves the album and the track requests.
        falso.responder("/2.0/", estado, cuerpo);
        EXPECT_ANY_THROW(lastfm_datos::top_discos(cfg, "7day", 1)) << cuerpo;
        // The body with the bad count is a valid album reply and holds no track data, so it is not
        // used to test the top track.
        if (std::string(cuerpo).find("12a") == std::string::npos) {
            EXPECT_ANY_THROW(lastfm_datos::top_tema(cfg, "7day")) << cuerpo;
        }
    }
    EXPECT_TRUE(tops().empty());
}

// Uno and Tres fill the two places. Dos is skipped because its stored photo is null, and that null
// is enough to avoid a search. Reading stops there, before Cuatro, whose photo is not stored and
// would have to be looked up.
TEST_F(Tops, TopBandasKeepsArtistsWithAPhotoOnly) {
    lastfm("user.gettopartists",
           prueba::top_artistas({{"Uno", "30"}, {"Dos", "20"}, {"Tres", "10"}, {"Cuatro", "5"}}));
    Json fotos = {{"Uno", "https://f/uno.jpg"}, {"Dos", nullptr}, {"Tres", "https://f/tres.jpg"}};
    lastfm_datos::_escribir(rutas::de_datos("fotos_artista.json"), fotos);
    auto lista = lastfm_datos::top_bandas(cfg, "6month", 2);
    EXPECT_EQ(lista, (std::vector<ItemBanda>{{"Uno", 30, "https://f/uno.jpg"},
                                             {"Tres", 10, "https://f/tres.jpg"}}));
    EXPECT_EQ(falso.cuantas("/search/artist"), 0u);  // Cuatro was never needed
    EXPECT_EQ(falso.peticiones().at(0).param("limit"), "4");
}

// The row with an empty name is dropped, and the plays come back as floating-point numbers. No
// photo is looked up for this list.
TEST_F(Tops, TopBandasTextoUsesNamesAndPlays) {
    lastfm("user.gettopartists", prueba::top_artistas({{"Uno", "30"}, {"", "20"}, {"Tres", "7"}}));
    EXPECT_EQ(lastfm_datos::top_bandas_texto(cfg, "12month", 150),
              (std::vector<ItemEstilo>{{"Uno", 30.0}, {"Tres", 7.0}}));
    EXPECT_TRUE(tops().contains("nombres|12month|150"));
    EXPECT_EQ(falso.cuantas("/search/artist"), 0u);
}

// Last.fm may answer a limit of 3 with more rows; the list still holds n names.
TEST_F(Tops, TopBandasTextoNeverHoldsMoreThanN) {
    lastfm("user.gettopartists",
           prueba::top_artistas(
               {{"Uno", "30"}, {"Dos", "20"}, {"Tres", "7"}, {"Cuatro", "5"}, {"Cinco", "2"}}));
    EXPECT_EQ(lastfm_datos::top_bandas_texto(cfg, "7day", 3),
              (std::vector<ItemEstilo>{{"Uno", 30.0}, {"Dos", 20.0}, {"Tres", 7.0}}));
    EXPECT_EQ(lastfm_datos::top_bandas_texto(cfg, "7day", 3).size(), 3u);  // from the cache
}

// The pair is stored as a two-element array. The three requests are one for the overall period,
// whose second call is served from the cache, and two for 7day, where the stored null is ignored.
TEST_F(Tops, TopTemaPairAndNullNeverServed) {
    lastfm("user.gettoptracks", prueba::fixture("lastfm/user.gettoptracks.json"));
    auto tema = lastfm_datos::top_tema(cfg, "overall");
    ASSERT_TRUE(tema);
    EXPECT_EQ(tema->second, "One Point Perspective");
    EXPECT_EQ(tops()["tema|overall"]["datos"], Json::array({tema->first, tema->second}));
    EXPECT_EQ(falso.peticiones().at(0).param("limit"), "1");
    EXPECT_EQ(lastfm_datos::top_tema(cfg, "overall"), tema);
    EXPECT_EQ(pedidos("user.gettoptracks"), 1u);

    lastfm("user.gettoptracks", R"({"toptracks":{"track":[]}})");
    EXPECT_EQ(lastfm_datos::top_tema(cfg, "7day"), std::nullopt);
    EXPECT_TRUE(tops()["tema|7day"]["datos"].is_null());
    EXPECT_EQ(lastfm_datos::top_tema(cfg, "7day"), std::nullopt);
    EXPECT_EQ(pedidos("user.gettoptracks"), 3u);
}
