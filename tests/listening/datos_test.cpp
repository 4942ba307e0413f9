// The choice between Last.fm and Spotify, and which rotation items each can produce.
#include "listening/datos.hpp"

#include <gmock/gmock.h>

#include "listening/lastfm_prueba.hpp"

using lastfm_datos::Json;

namespace {
// The service name is compared exactly, lower case included; the tables below use "Spotify" and
// "Sistema" to show that a capital selects Last.fm instead.
const Config SPOTIFY = Config{{"servicio", "spotify"}, {"usuario", "ana"}};
const Config SISTEMA = Config{{"servicio", "sistema"}, {"usuario", "ana"}};
}  // namespace

// Keys have the form item|period|count. For SPOTIFY the item, the period and the number of parts
// must all fit: "bandas|7day|8" fails by its period, "discos|1month|4" by its item, and
// "bandas|6month" and "bandas|6month|8|x" by having two and four parts. Last.fm lets any text
// through, even one that is no key.
TEST(Permitido, Table) {
    struct Caso {
        Config cfg;
        const char* clave;
        bool si;
    } casos[] = {
        {SPOTIFY, "bandas|6month|8", true},
        {SPOTIFY, "sopa_generos|overall|150", true},
        {SPOTIFY, "sopa_bandas|1month|150", true},
        {SPOTIFY, "bandas|7day|8", false},
        {SPOTIFY, "discos|1month|4", false},
        {SPOTIFY, "tema|overall|1", false},
        {SPOTIFY, "horarios|overall|1", false},
        {SPOTIFY, "bandas|6month", false},
        {SPOTIFY, "bandas|6month|8|x", false},
        {SPOTIFY, "curados", false},
        {SISTEMA, "bandas|6month|8", false},
        {SISTEMA, "sopa_generos|overall|150", false},
        {SISTEMA, "discos|7day|4", false},
        {Config{{"servicio", "Sistema"}}, "discos|7day|4", true},
        {Config{{"servicio", "Spotify"}}, "discos|7day|4", true},
        {Config{{"servicio", "lastfm"}}, "", true},
        {Config::object(), "cualquier cosa", true},
    };
    for (const auto& c : casos) EXPECT_EQ(datos::permitido(c.cfg, c.clave), c.si) << c.clave;
    // No value means no limits at all, which is different from limits that allow nothing.
    EXPECT_EQ(datos::limitaciones(Config::object()), std::nullopt);
    // Has to stop the test when it fails, since the next line dereferences the optional.
    ASSERT_TRUE(datos::limitaciones(SPOTIFY));
    // The periods allowed; "7day" is not among them, which is why the table refuses it.
    EXPECT_EQ(datos::limitaciones(SPOTIFY)->second,
              (std::set<std::string>{"1month", "6month", "overall"}));
}

TEST(SoloLoPermitido, FiltersAndSortsByText) {
    // The tema key is dropped and the two that remain come back sorted, not in the order given.
    EXPECT_THAT(datos::solo_lo_permitido(
                    SPOTIFY, {"sopa_bandas|overall|150", "tema|overall|1", "bandas|1month|4"}),
                testing::ElementsAre("bandas|1month|4", "sopa_bandas|overall|150"));
    // Sorting is by byte value, so the capital "B" (66) comes before "a" (97).
    EXPECT_THAT(datos::solo_lo_permitido(Config::object(), {"b", "a", "B"}),
                testing::ElementsAre("B", "a", "b"));
}

// Works over the fake service, whose request counter tells a neutral value given at once from one
// that came out of a failed request.
class Seleccion : public prueba::ConLastfm {};

TEST_F(Seleccion, SpotifyGivesNeutralValuesWithoutAnyRequest) {
    EXPECT_EQ(datos::top_tema(SPOTIFY, "overall"), std::nullopt);
    EXPECT_EQ(datos::artista_nuevo(SPOTIFY), std::nullopt);
    EXPECT_EQ(datos::disco_nuevo(SPOTIFY), std::nullopt);
    EXPECT_TRUE(datos::horarios(SPOTIFY).franjas.empty());
    EXPECT_TRUE(datos::top_discos(SPOTIFY, "overall", 4).empty());
    // Checked after all five calls, so a request made by any of them would show here.
    EXPECT_EQ(falso.cuantas(), 0u);
}

TEST_F(Seleccion, ThisComputersPlayerHasNoHistoryAndAsksNothing) {
    EXPECT_EQ(datos::top_tema(SISTEMA, "overall"), std::nullopt);
    EXPECT_EQ(datos::artista_nuevo(SISTEMA), std::nullopt);
    EXPECT_EQ(datos::disco_nuevo(SISTEMA), std::nullopt);
    EXPECT_TRUE(datos::horarios(SISTEMA).franjas.empty());
    EXPECT_TRUE(datos::top_discos(SISTEMA, "overall", 4).empty());
    // The readers of bands and styles are checked here and not in the Spotify test, because
    // permitido refuses this service even the items it grants to Spotify.
    EXPECT_TRUE(datos::top_bandas(SISTEMA, "overall", 4).empty());
    EXPECT_TRUE(datos::top_bandas_texto(SISTEMA, "overall", 4).empty());
    EXPECT_TRUE(datos::top_estilos(SISTEMA, "overall", 4).empty());
    EXPECT_THAT(datos::solo_lo_permitido(SISTEMA, {"bandas|1month|4", "tema|overall|1"}),
                testing::IsEmpty());
    EXPECT_EQ(falso.cuantas(), 0u);
}

TEST_F(Seleccion, AnythingButExactlySpotifyGoesToLastfm) {
    lastfm("user.gettoptracks", prueba::fixture("lastfm/user.gettoptracks.json"));
    // Starts from the fixture's own configuration, which the fake service answers, and changes
    // only the service name.
    Config capital = cfg;
    capital["servicio"] = "Spotify";
    EXPECT_TRUE(datos::top_tema(capital, "overall"));
    EXPECT_EQ(datos::sonando(capital), std::nullopt);
    // Counts that one method only, so whatever sonando may ask for does not alter the number.
    EXPECT_EQ(pedidos("user.gettoptracks"), 1u);
}
