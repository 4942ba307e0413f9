// The fake web service every test relies on.
#include "support/servicio_falso.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/http.hpp"
#include "net/servicios.hpp"
#include "support/temporal.hpp"

using prueba::Contestacion;
using prueba::Peticion;

// Checks the fake service itself, using the real HTTP client to call it: how it picks a route,
// what it records, what handlers receive and how the program's service addresses are pointed at
// it. The class adds nothing to ConDatos and only groups the tests that need it.
class ServicioFalsoPrueba : public prueba::ConDatos {};

TEST_F(ServicioFalsoPrueba, RoutesByQueryLastAddedWinsUnknownIs404) {
    prueba::ServicioFalso falso;
    // The general route goes first because the last matching one wins. User "ana" does not fit the
    // third route and gets the second, user "x" fits all three and gets the 500, and method "otro"
    // fits only this one.
    falso.fixture("/2.0/", "lastfm/error_invalid_api_key.json");
    falso.fixture("/2.0/", "lastfm/user.getinfo.json", {{"method", "user.getinfo"}});
    falso.responder("/2.0/", 500, "caido", {{"method", "user.getinfo"}, {"user", "x"}});

    auto info = http::get(falso.base() + "/2.0/", {{"method", "user.getinfo"}, {"user", "ana"}});
    EXPECT_EQ(info.estado, 200);
    EXPECT_EQ(info.cuerpo, prueba::fixture("lastfm/user.getinfo.json"));
    EXPECT_EQ(http::get(falso.base() + "/2.0/", {{"method", "user.getinfo"}, {"user", "x"}}).estado,
              500);
    EXPECT_EQ(http::get(falso.base() + "/2.0/", {{"method", "otro"}}).cuerpo,
              prueba::fixture("lastfm/error_invalid_api_key.json"));
    EXPECT_EQ(http::get(falso.base() + "/nada").estado, 404);
    EXPECT_EQ(http::post_form(falso.base() + "/2.0/", {}).estado, 404);  // GET routes only

    EXPECT_EQ(falso.cuantas(), 5u);
    // Requests that found no route are counted as well: these four include the POST that got a
    // 404.
    EXPECT_EQ(falso.cuantas("/2.0/"), 4u);
    EXPECT_EQ(falso.cuantas("/2.0/", {{"method", "user.getinfo"}}), 2u);
    falso.olvidar();
    EXPECT_EQ(falso.cuantas(), 0u);
}

TEST_F(ServicioFalsoPrueba, HandlersSeeTheRequest) {
    prueba::ServicioFalso falso;
    falso.en("/eco", [](const Peticion& p) {
        // The header was sent as X-Prueba and is read in lower case, so the lookup ignores case.
        // The parameter arrives decoded.
        return Contestacion{201, p.param("q") + "|" + p.cabecera("x-prueba"), "text/plain"};
    });
    auto r = http::get(falso.base() + "/eco", {{"q", "Sigur Rós"}}, {{{"X-Prueba", "1"}}});
    EXPECT_EQ(r.estado, 201);
    EXPECT_EQ(r.cuerpo, "Sigur Rós|1");
}

TEST_F(ServicioFalsoPrueba, ApuntarServiciosPointsEveryServiceHere) {
    prueba::ServicioFalso falso;
    falso.apuntar_servicios();
    for (const char* clave : {"lastfm", "deezer", "itunes", "musicbrainz", "coverartarchive",
                              "wikidata", "spotify_cuentas", "spotify_api"})
        EXPECT_EQ(servicios::base(clave), falso.base()) << clave;
    falso.apuntar_servicios({"deezer"});
    EXPECT_EQ(servicios::base("deezer"), falso.base());
    // Naming services replaces the earlier setting instead of adding to it, so lastfm is back at
    // its public address.
    EXPECT_EQ(servicios::base("lastfm"), "https://ws.audioscrobbler.com");
}

TEST(FixtureDePrueba, MissingFileRaises) {
    // A mistyped fixture name thus stops a test with an error instead of feeding it empty text.
    EXPECT_THROW(prueba::fixture("no/existe.json"), std::runtime_error);
}
