// The Last.fm request convention, reply reading rules and the cache files.
#include <gmock/gmock.h>

#include "listening/lastfm_prueba.hpp"

using lastfm_datos::Json;
using testing::ElementsAre;
using testing::Pair;

class Pedir : public prueba::ConLastfm {};

// The four parameters common to every call go first and the caller's follow in the order given;
// ElementsAre checks that order as well as the values.
TEST_F(Pedir, QueryOrderUserAgentAndDecodedReply) {
    lastfm("artist.gettopalbums", prueba::fixture("lastfm/artist.gettopalbums.json"));
    Json r = lastfm_datos::_pedir(cfg, "artist.gettopalbums",
                                  {{"artist", "Sigur Rós"}, {"limit", "8"}, {"autocorrect", "1"}});
    EXPECT_TRUE(r.contains("topalbums"));
    auto p = falso.peticiones().at(0);
    EXPECT_EQ(p.ruta, "/2.0/");
    // The values are compared already decoded, so "Sigur Rós" also proves that the accented letter
    // survives the escaping.
    EXPECT_THAT(p.consulta, ElementsAre(Pair("method", "artist.gettopalbums"), Pair("user", "ana"),
                                        Pair("api_key", "0123456789abcdef0123456789abcdef"),
                                        Pair("format", "json"), Pair("artist", "Sigur Rós"),
                                        Pair("limit", "8"), Pair("autocorrect", "1")));
    EXPECT_EQ(p.cabecera("User-Agent"), http::agente_producto());
}

TEST_F(Pedir, FailuresCarryTheirTexts) {
    // Covers the three sources of a message: Last.fm's error object, a body that is not JSON, and
    // the HTTP status. The error object wins whatever the status is; a 403 with "{}" has none and
    // falls back to the status text.
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string mensaje;
    } casos[] = {
        {200, prueba::fixture("lastfm/error_invalid_api_key.json"),
         "Last.fm 10: Invalid API key - You must be granted a valid key by last.fm"},
        {200, prueba::fixture("lastfm/error_user_not_found.json"),
         "Last.fm 6: No user with that name was found"},
        {200, "<html>not json</html>", "Last.fm: la respuesta no es JSON"},
        {500, "{}", "500 Server Error"},
        {403, "{}", "403 Client Error"},
        // Last.fm refuses a key with status 403 and its error object, which says more.
        {403, prueba::fixture("lastfm/error_invalid_api_key.json"), "Last.fm 10: Invalid API key"},
    };
    for (const auto& c : casos) {
        falso.responder("/2.0/", c.estado, c.cuerpo);
        try {
            lastfm_datos::_pedir(cfg, "user.getinfo");
            ADD_FAILURE() << c.mensaje;
        } catch (const std::exception& e) {
            // Only the beginning is compared, because a key error carries further advice after
            // Last.fm's words.
            EXPECT_THAT(e.what(), testing::StartsWith(c.mensaje));
        }
    }
}

// A refused or suspended key says what to do about it; other errors stay as Last.fm words them.
TEST_F(Pedir, KeyErrorsSayHowToGetAKey) {
    // Codes 10 and 26 both concern the key, and the advice must appear whether the status is 200
    // or 403.
    const std::pair<int, std::string> casos[] = {
        {403, prueba::fixture("lastfm/error_invalid_api_key.json")},
        {200, prueba::fixture("lastfm/error_invalid_api_key.json")},
        {403,
         R"({"error": 26, "message": "Suspended API key - Access for your account has been suspended, please contact Last.fm"})"},
    };
    for (const auto& [estado, cuerpo] : casos) {
        falso.responder("/2.0/", estado, cuerpo);
        try {
            lastfm_datos::_pedir(cfg, "user.getinfo");
            ADD_FAILURE() << cuerpo;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("https://www.last.fm/api/account/create"));
            EXPECT_THAT(e.what(), testing::HasSubstr("\"api_key\" en config.json"));
        }
    }
    // An unknown user is not solved with another key, so error 6 must not mention it.
    falso.responder("/2.0/", 200, prueba::fixture("lastfm/error_user_not_found.json"));
    try {
        lastfm_datos::_pedir(cfg, "user.getinfo");
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("api_key")));
    }
}

TEST(LecturaDeRespuestas, ListsNumbersAndTexts) {
    // A reader can loop over the result without asking what came: an array is taken as it is, a
    // lone object counts as one row, and null or blank text gives no rows.
    EXPECT_EQ(lastfm_datos::_lista(Json::parse(R"([1,2])")).size(), 2u);
    EXPECT_EQ(lastfm_datos::_lista(Json::parse(R"({"a":1})")).size(), 1u);
    EXPECT_EQ(lastfm_datos::_lista(Json()).size(), 0u);
    EXPECT_EQ(lastfm_datos::_lista(Json("\n")).size(), 0u);
    // Goes down two keys and applies the same rule to what it finds; here the lone {"x":1} is one
    // row. A text where the outer object should be gives no rows instead of an error.
    EXPECT_EQ(lastfm_datos::_filas(Json::parse(R"({"a":{"b":{"x":1}}})"), "a", "b").size(), 1u);
    EXPECT_EQ(lastfm_datos::_filas(Json::parse(R"({"a":"zz"})"), "a", "b").size(), 0u);

    // Numbers are accepted quoted or bare, with blanks around them, and as 3.0 because nothing is
    // lost; null counts as 0.
    const std::pair<const char*, long long> buenos[] = {
        {R"("12")", 12}, {"12", 12}, {"null", 0}, {R"(" 7 ")", 7}, {"3.0", 3}, {R"("-4")", -4}};
    for (const auto& [texto, valor] : buenos)
        EXPECT_EQ(lastfm_datos::_entero(Json::parse(texto)), valor) << texto;
    // Whatever is not wholly an integer throws: "12a" is not read as 12 and 1.5 is not rounded.
    // The type is runtime_error, the one that callers can treat as a bad reply.
    for (const char* malo : {R"("12a")", R"("")", "1.5", "true", R"("1 2")", "[]", R"("--1")"})
        EXPECT_THROW(lastfm_datos::_entero(Json::parse(malo)), std::runtime_error) << malo;

    EXPECT_EQ(lastfm_datos::_texto(Json::parse(R"({"a":"x","b":5})"), "a"), "x");
    // A number is not turned into text: 5 gives an empty string, the same as a value that is not
    // an object at all.
    EXPECT_EQ(lastfm_datos::_texto(Json::parse(R"({"a":"x","b":5})"), "b"), "");
    EXPECT_EQ(lastfm_datos::_texto(Json::parse("[1]"), "a"), "");
}

TEST(Grande, LastNonEmptyAddressResizedTo770) {
    // The last entry has no address, so the one before it is used, and its "300x300" segment
    // becomes "770x0".
    Json im = Json::parse(R"([{"#text":"https://h/i/u/34s/a.jpg"},
        {"#text":"https://h/i/u/300x300/a.jpg"},{"#text":""}])");
    EXPECT_EQ(lastfm_datos::_grande(im), "https://h/i/u/770x0/a.jpg");
    // A lone object works like a list of one. "64s" is not a width-by-height segment, so the
    // address comes back unchanged.
    EXPECT_EQ(lastfm_datos::_grande(Json::parse(R"({"#text":"https://h/i/u/64s/b.png"})")),
              "https://h/i/u/64s/b.png");
    EXPECT_EQ(lastfm_datos::_grande(Json::parse(R"([{"#text":""},{"#text":""}])")), std::nullopt);
    EXPECT_EQ(lastfm_datos::_grande(Json()), std::nullopt);
}

// Needs only the data folder, since reading and writing the cache files involves no service.
class Cache : public prueba::ConDatos {};

TEST_F(Cache, WriteMergesIntoWhatIsOnDiskThroughOneRename) {
    auto ruta = rutas::de_datos("tops_lastfm.json");
    // One key that the write does not touch and one that it replaces: "otro" must survive, "k"
    // must change and "ñandú" must be added.
    prueba::escribir(ruta, R"({"otro": {"cuando": 1, "datos": [1]}, "k": 0})");
    lastfm_datos::_escribir(ruta, Json{{"k", "nuevo"}, {"ñandú", "sí"}});
    // The text is written to a side file that then takes the place of the real one, so none may
    // remain afterwards.
    EXPECT_FALSE(std::filesystem::exists(ruta.string() + ".tmp"));
    const std::string texto = prueba::leer(ruta);
    EXPECT_NE(texto.find("\n  \"k\": \"nuevo\""), std::string::npos) << texto;  // indent 2
    EXPECT_NE(texto.find("ñandú"), std::string::npos);                          // not escaped
    Json j = lastfm_datos::_leer(ruta).objeto();
    EXPECT_EQ(j["otro"]["datos"], Json::array({1}));
    EXPECT_EQ(j["k"], "nuevo");

    prueba::escribir(ruta, "{roto");
    // A file that does not parse reads as empty, the same as one that does not exist, so a damaged
    // cache costs a new computation and not an error.
    EXPECT_TRUE(lastfm_datos::_leer(ruta).empty());
    // There is nothing to merge with, so the write leaves a good file holding only the new key.
    lastfm_datos::_escribir(ruta, Json{{"a", 1}});
    EXPECT_EQ(lastfm_datos::_leer(ruta).objeto(), (Json{{"a", 1}}));
    EXPECT_TRUE(lastfm_datos::_leer(rutas::de_datos("no_existe.json")).empty());
}

TEST_F(Cache, VigenteIsStrictlyLessThanSixHoursAndNeverServesNull) {
    const double t = 1700000000;
    // Written straight to the file that _vigente reads, so that each entry has a chosen moment.
    lastfm_datos::_escribir(rutas::de_datos("tops_lastfm.json"),
                            Json{{"a", {{"cuando", t}, {"datos", {1, 2}}}},
                                 {"nulo", {{"cuando", t}, {"datos", nullptr}}},
                                 {"sin_cuando", {{"datos", {3}}}}});
    // Six hours are 21600 seconds: an age of 21599.5 is still served and one of exactly 21600 no
    // longer is.
    EXPECT_EQ(lastfm_datos::_vigente("a", t + 6 * 3600 - 0.5), Json({1, 2}));
    EXPECT_EQ(lastfm_datos::_vigente("a", t + 6 * 3600), std::nullopt);
    // Its age is 0, so only the null keeps it from being served; the caller computes it again.
    EXPECT_EQ(lastfm_datos::_vigente("nulo", t), std::nullopt);
    // A missing moment counts as 0: at 21599 the age is below the limit, while at t it is far
    // beyond it.
    EXPECT_EQ(lastfm_datos::_vigente("sin_cuando", 6 * 3600 - 1), Json({3}));
    EXPECT_EQ(lastfm_datos::_vigente("sin_cuando", t), std::nullopt);
    EXPECT_EQ(lastfm_datos::_vigente("falta", t), std::nullopt);

    // _guardar stamps the present moment itself. An empty list is a result like any other, so
    // unlike null it is served.
    lastfm_datos::_guardar("g", Json::array());
    EXPECT_EQ(lastfm_datos::_vigente("g"), Json::array());
}
