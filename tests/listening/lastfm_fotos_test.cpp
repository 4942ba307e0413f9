// Artist photos: the Deezer search, namesakes, the placeholder and the resolver fallback.
#include <gmock/gmock.h>

#include "listening/lastfm_prueba.hpp"

using lastfm_datos::Json;
using prueba::deezer_artista;

// Prepares the three replies that choosing a picture can involve: the Deezer search, the albums of
// each Deezer candidate and the artist's albums on Last.fm.
class Fotos : public prueba::ConLastfm {
  protected:
    void buscar(const Json& artistas) {
        // Answers only a search that carries this limit, so a change in the request shows up as a
        // missing reply.
        falso.responder("/search/artist", 200, Json{{"data", artistas}}.dump(), {{"limit", "10"}});
    }
    // Each candidate has its own route, which lets the tests count whose albums were looked at.
    void albumes_deezer(long long id, const std::vector<std::string>& titulos) {
        Json d = Json::array();
        for (const auto& t : titulos) d.push_back(Json{{"title", t}});
        falso.responder("/artist/" + std::to_string(id) + "/albums", 200, Json{{"data", d}}.dump(),
                        {{"limit", "100"}});
    }
    void albumes_lastfm(const std::vector<std::string>& titulos) {
        Json a = Json::array();
        for (const auto& t : titulos) a.push_back(Json{{"name", t}});
        lastfm("artist.gettopalbums", Json{{"topalbums", {{"album", a}}}}.dump());
    }
};

TEST_F(Fotos, RealDeezerReplyGivesTheXlPictureAndIsCachedForGood) {
    falso.fixture("/search/artist", "deezer/search_artist.json");
    auto foto = lastfm_datos::foto_de_banda("Daft Punk", &cfg);
    ASSERT_TRUE(foto);
    EXPECT_THAT(*foto, testing::HasSubstr("1000x1000"));
    auto p = falso.peticiones().at(0);
    EXPECT_THAT(p.consulta, testing::ElementsAre(testing::Pair("q", "Daft Punk"),
                                                 testing::Pair("limit", "10")));
    EXPECT_EQ(p.cabecera("User-Agent"), http::agente_producto());
    EXPECT_EQ(archivo("fotos_artista.json")["Daft Punk"], *foto);

    // The stored address is returned with no further request, as the total of 1 confirms.
    EXPECT_EQ(lastfm_datos::foto_de_banda("Daft Punk", &cfg), foto);
    EXPECT_EQ(falso.cuantas(), 1u);
    // Another spelling is another entry, looked up on its own.
    lastfm_datos::foto_de_banda("daft punk", &cfg);
    // The cache key is the name exactly as written, so the lower-case spelling searches again.
    EXPECT_EQ(falso.cuantas("/search/artist"), 2u);
}

TEST_F(Fotos, XlMissingFallsBackToBig) {
    Json a = deezer_artista(1, "Korn", 10, "https://d/korn");
    // Without the largest size the next one is taken, here the address ending in 500.jpg and not
    // 1000.jpg.
    a.erase("picture_xl");
    buscar(Json::array({a}));
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), "https://d/korn/500.jpg");
}

TEST_F(Fotos, CyrillicLetterStillACandidate) {
    // One letter of the four differs, so requiring equal names would lose this artist; similarity
    // is enough.
    buscar(Json::array({deezer_artista(1, "KoЯn", 10, "https://d/korn")}));
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), "https://d/korn/1000.jpg");
}

TEST_F(Fotos, NamesakesWithoutTitlesTakeMostFansWithTitlesTheMatchingCatalogue) {
    // Both names match equally, so something else must decide: the albums known to Last.fm if
    // there are any, otherwise the fans, 9000 against 50.
    buscar(Json::array({deezer_artista(1, "Nirvana", 50, "https://d/uk"),
                        deezer_artista(2, "Nirvana", 9000, "https://d/us")}));
    albumes_lastfm({});
    EXPECT_EQ(lastfm_datos::foto_de_banda("Nirvana", &cfg), "https://d/us/1000.jpg");
    // With no titles to compare there is no reason to ask for either catalogue on Deezer.
    EXPECT_EQ(falso.cuantas("/artist/2/albums") + falso.cuantas("/artist/1/albums"), 0u);

    // The first answer was stored for good and would be served again without looking at the new
    // titles.
    std::filesystem::remove(rutas::de_datos("fotos_artista.json"));
    albumes_lastfm({"The Story of Simon Simopath"});
    albumes_deezer(2, {"Nevermind", "In Utero"});
    // Matches the Last.fm title although "Of" and "of" differ in case. This candidate has only 50
    // fans, so winning shows that the catalogue outranks them.
    albumes_deezer(1, {"Local Anaesthetic", "The Story Of Simon Simopath"});
    // Clears the recorded requests, so that the checks below concern the second look-up only.
    falso.olvidar();
    EXPECT_EQ(lastfm_datos::foto_de_banda("Nirvana", &cfg), "https://d/uk/1000.jpg");
    auto ps = falso.peticiones();
    // Last.fm requests are the ones with a method parameter; the Deezer ones have none.
    auto albumes =
        std::find_if(ps.begin(), ps.end(), [](const auto& p) { return p.param("method") != ""; });
    ASSERT_NE(albumes, ps.end());
    EXPECT_EQ(albumes->param("artist"), "Nirvana");
    EXPECT_EQ(albumes->param("limit"), "8");
    EXPECT_EQ(albumes->param("autocorrect"), "1");
    EXPECT_EQ(falso.cuantas("/artist/2/albums"), 1u);  // most fans tried first, passed over
}

TEST_F(Fotos, NamesakesWithoutConfigurationTakeMostFans) {
    buscar(Json::array({deezer_artista(1, "Nirvana", 50, "https://d/uk"),
                        deezer_artista(2, "Nirvana", 9000, "https://d/us")}));
    // Without a configuration there is no way to ask Last.fm for titles, so the fans decide at
    // once.
    EXPECT_EQ(lastfm_datos::foto_de_banda("Nirvana"), "https://d/us/1000.jpg");
    EXPECT_EQ(pedidos("artist.gettopalbums"), 0u);
}

TEST_F(Fotos, PlaceholderGoesToTheResolverAndADefiniteMissIsStoredAsNull) {
    const std::string vacia = std::string("https://d/images/artist/") + lastfm_datos::DEEZER_VACIO +
                              "/1000x1000-000000-80-0-0.jpg";
    Json a = deezer_artista(1, "Gris", 3, "x");
    a["picture_xl"] = vacia;
    buscar(Json::array({a}));
    resuelto("Gris", "https://cover/gris.jpg");
    EXPECT_EQ(lastfm_datos::foto_de_banda("Gris"), "https://cover/gris.jpg");

    a["name"] = "Nada";
    // The other form of the placeholder: nothing between the two slashes where the picture's
    // identifier would be.
    a["picture_xl"] = "https://e-cdns-images.dzcdn.net/images/artist//1000x1000-000000-80-0-0.jpg";
    buscar(Json::array({a}));
    resuelto("Nada", "");
    EXPECT_EQ(lastfm_datos::foto_de_banda("Nada"), std::nullopt);
    // Needed besides the next check, because reading a missing key would also give null.
    EXPECT_TRUE(archivo("fotos_artista.json").contains("Nada"));
    EXPECT_TRUE(archivo("fotos_artista.json")["Nada"].is_null());
    falso.olvidar();
    EXPECT_EQ(lastfm_datos::foto_de_banda("Nada"), std::nullopt);
    // The stored null is an answer in itself: the artist has no photo, and neither Deezer nor the
    // resolver is asked again. The tops cache does the opposite and never serves null.
    EXPECT_EQ(falso.cuantas(), 0u);
}

TEST_F(Fotos, NoCandidateAmongDissimilarNamesGoesToTheResolver) {
    // It is the only result, yet the name is too different to accept; taking it would show another
    // artist's face.
    buscar(Json::array({deezer_artista(1, "Completely Different", 3, "https://d/x")}));
    resuelto("Korn", "https://cover/korn.jpg");
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), "https://cover/korn.jpg");
}

TEST_F(Fotos, DeezerFailureStoresNothing) {
    for (const char* cuerpo : {"<html>", ""}) {
        // The status decides, whatever the body holds.
        falso.responder("/search/artist", 500, cuerpo);
        EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), std::nullopt);
    }
    // Deezer's error object comes with status 200: a failure too, not "no such artist".
    falso.fixture("/search/artist", "deezer/error_no_data.json");
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), std::nullopt);
    EXPECT_FALSE(archivo("fotos_artista.json").contains("Korn"));
    // The resolver was not tried either: it is the next step after an answer without a photo, not
    // after a failure.
    EXPECT_FALSE(archivo("resueltos.json").contains(fuentes::clave_album("Korn", "")));
}

// No photo on Deezer and the cover catalogues down: nothing is stored, so the photo is asked for
// again once they are back.
TEST_F(Fotos, ResolverOutageStoresNoMissingPhoto) {
    // An empty list is a valid answer, so this time the look-up does go on to the resolver.
    buscar(Json::array());
    for (const char* ruta : {"/search", "/ws/2/release-group"}) falso.responder(ruta, 503, "");
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), std::nullopt);
    // A null stored here would hide the photo for good, since stored misses are not asked about
    // again.
    EXPECT_FALSE(archivo("fotos_artista.json").contains("Korn"));
    resuelto("Korn", "https://cover/korn.jpg");
    // Succeeds only because the earlier failure left no entry behind.
    EXPECT_EQ(lastfm_datos::foto_de_banda("Korn"), "https://cover/korn.jpg");
}
