// The HTTP client against a fake service on loopback.
#include "net/http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "support/servicio_falso.hpp"

using prueba::Contestacion;
using prueba::Peticion;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

// Makes real requests over loopback and checks both what the client returns and what the fake
// service recorded. Tests that need a server build their own, so routes and recorded requests do
// not carry over from one to the next. An error status is an ordinary reply that raises only
// through exigir_ok, while time-outs, refused connections, other protocols and oversized bodies
// throw ErrorDeRed. Time can be limited per request through Opciones or for a whole scope through
// Plazo.
TEST(Http, GetSendsQueryInCallerOrderEncodedAndHeaders) {
    prueba::ServicioFalso falso;
    falso.responder("/2.0/", 200, R"({"ok":1})");
    auto r = http::get(falso.base() + "/2.0/",
                       {{"method", "user.gettopalbums"},
                        {"user", "ana maría"},
                        {"artist", "AC/DC & Co+"},
                        {"api_key", "k"}},
                       {{{"User-Agent", http::agente_producto()}}, 5});
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.cuerpo, R"({"ok":1})");
    EXPECT_EQ(r.cabecera("content-type"), "application/json");
    auto p = falso.peticiones().at(0);
    EXPECT_EQ(p.metodo, "GET");
    // The service sees the decoded values. Without encoding, the "&" in the artist would start a
    // new parameter and the "+" would arrive as a space.
    EXPECT_THAT(p.consulta,
                ElementsAre(Pair("method", "user.gettopalbums"), Pair("user", "ana maría"),
                            Pair("artist", "AC/DC & Co+"), Pair("api_key", "k")));
    EXPECT_EQ(p.cabecera("User-Agent"), http::agente_producto());
}

TEST(Http, NoUserAgentUnlessAsked) {
    prueba::ServicioFalso falso;
    falso.responder("/v1/me", 200, "{}");
    http::get(falso.base() + "/v1/me");
    // A header that was not sent reads as an empty string, so this proves the client adds no agent
    // of its own.
    EXPECT_EQ(falso.peticiones().at(0).cabecera("User-Agent"), "");
}

TEST(Http, ProductAgentCarriesTheWebAddress) {
    // MatchesRegex must match the whole string, so nothing may come before the name or after the
    // closing bracket. The address itself is left open, as long as it is not empty.
    EXPECT_THAT(http::agente_producto(), testing::MatchesRegex("Fondalia/1\\.0 \\( .+ \\)"));
}

TEST(Http, ErrorStatusIsAReplyAndExigirOkRaisesWithTheAddress) {
    prueba::ServicioFalso falso;
    falso.responder("/2.0/", 404, "nope");
    auto r = http::get(falso.base() + "/2.0/", {{"api_key", "abc123"}});
    EXPECT_EQ(r.estado, 404);
    EXPECT_EQ(r.cuerpo, "nope");
    try {
        http::exigir_ok(r);
        // FAIL leaves the test at once, so the checks below it run only if the exception came.
        FAIL() << "no exception";
    } catch (const http::ErrorHttp& e) {
        EXPECT_EQ(e.estado, 404);
        // The address in the message includes the query string, as it was sent.
        EXPECT_EQ(std::string(e.what()),
                  "404 Client Error: Not Found for url: " + falso.base() + "/2.0/?api_key=abc123");
    }
    // The second status covers the other wording: 4xx says "Client Error", 5xx says "Server
    // Error".
    falso.responder("/roto", 503, "");
    EXPECT_THAT([&] { http::exigir_ok(http::get(falso.base() + "/roto")); },
                testing::ThrowsMessage<http::ErrorHttp>(HasSubstr("503 Server Error")));
}

TEST(Http, PostFormBodyKeepsOrderAndEncoding) {
    prueba::ServicioFalso falso;
    // The handler sends the content type back as its body, so the reply shows what the client
    // declared. The method has to be given, since routes do not answer POST by default.
    falso.en(
        "/api/token",
        [](const Peticion& p) {
            return Contestacion{200, p.cabecera("Content-Type")};
        },
        {}, "POST");
    auto r = http::post_form(falso.base() + "/api/token",
                             {{"grant_type", "authorization_code"},
                              {"redirect_uri", "http://127.0.0.1:8888/callback"},
                              {"code", "a b"}});
    EXPECT_EQ(r.cuerpo, "application/x-www-form-urlencoded");
    auto p = falso.peticiones().at(0);
    EXPECT_EQ(p.metodo, "POST");
    // The raw body pins the encoding: a space becomes "+", while ":" and "/" become %3A and %2F.
    // The check on formulario then shows that it decodes to the original values in the same order.
    EXPECT_EQ(p.cuerpo,
              "grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A8888%2Fcallback"
              "&code=a+b");
    EXPECT_THAT(p.formulario(), ElementsAre(Pair("grant_type", "authorization_code"),
                                            Pair("redirect_uri", "http://127.0.0.1:8888/callback"),
                                            Pair("code", "a b")));
}

TEST(Http, HeadFollowsRedirectsAndReportsFinalAddress) {
    prueba::ServicioFalso falso;
    falso.en("/release/1/front", [&](const Peticion&) {
        // The address is absolute and holds the port of this service, which is why the handler
        // captures falso.
        return Contestacion{307, "", "text/plain", {{"Location", falso.base() + "/img/1.jpg"}}};
    });
    falso.responder("/img/1.jpg", 200, "JPEGDATA", {}, "GET");
    auto r = http::head(falso.base() + "/release/1/front");
    EXPECT_EQ(r.estado, 200);
    EXPECT_EQ(r.url_final, falso.base() + "/img/1.jpg");
    // The route holds eight bytes, but a reply to HEAD carries no body.
    EXPECT_EQ(r.cuerpo, "");
    auto ps = falso.peticiones();
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].metodo, "HEAD");
    // The request after the redirect must still be a HEAD; a GET would download the image just to
    // learn its address.
    EXPECT_EQ(ps[1].metodo, "HEAD");
}

TEST(Http, RedirectNotFollowedWhenAsked) {
    prueba::ServicioFalso falso;
    falso.en("/a", [&](const Peticion&) {
        // No route exists for /b, so following the redirect would show up as a 404 and a second
        // request.
        return Contestacion{302, "", "text/plain", {{"Location", "/b"}}};
    });
    http::Opciones op;
    op.seguir_redirecciones = false;
    auto r = http::get(falso.base() + "/a", {}, op);
    EXPECT_EQ(r.estado, 302);
    EXPECT_EQ(r.cabecera("location"), "/b");
    EXPECT_EQ(falso.peticiones().size(), 1u);
}

TEST(Http, TimeOutAndRefusedConnectionRaiseErrorDeRed) {
    prueba::ServicioFalso falso;
    falso.en("/lento", [](const Peticion&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Contestacion{200, "{}"};
    });
    http::Opciones op;
    op.tiempo_s = 0.3;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(http::get(falso.base() + "/lento", {}, op), http::ErrorDeRed);
    // The handler sleeps 1500 ms and the client gives up at 300. The 1200 ms bound leaves room for
    // a slow machine and still tells a real time-out from waiting for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1200));

    int puerto;
    {
        // The service lives only inside this block. Once it is destroyed its port has no listener,
        // so the connection below is refused rather than left to time out.
        prueba::ServicioFalso cerrado;
        puerto = cerrado.puerto();
    }
    EXPECT_THROW(http::get("http://127.0.0.1:" + std::to_string(puerto) + "/"), http::ErrorDeRed);
}

// Addresses from replies may name any protocol: only http and https are ever reached, redirects
// included.
TEST(Http, OnlyHttpAndHttpsAreReachedEvenThroughARedirect) {
    prueba::ServicioFalso falso;
    falso.en("/a-archivo", [](const Peticion&) {
        return Contestacion{302, "", "text/plain", {{"Location", "file:///etc/hostname"}}};
    });
    // The first request is plain http and succeeds; it is the redirect target that has to be
    // refused.
    EXPECT_THROW(http::get(falso.base() + "/a-archivo"), http::ErrorDeRed);
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"})
        EXPECT_THROW(http::get(url), http::ErrorDeRed) << url;
}

// A body past its ceiling fails, whether it came plain or compressed (counted decompressed).
TEST(Http, ABodyPastItsCeilingFails) {
    prueba::ServicioFalso falso;
    falso.responder("/grande", 200, std::string(3000, 'x'));
    http::Opciones op;
    op.limite_bytes = 2000;
    try {
        http::get(falso.base() + "/grande", {}, op);
        // ADD_FAILURE records the failure without leaving the test, so the second half still runs.
        ADD_FAILURE() << "no fallo";
    } catch (const http::ErrorDeRed& e) {
        EXPECT_THAT(e.what(), HasSubstr("la respuesta pasa de"));
    }
    // A body of exactly the ceiling passes: 3000 bytes are accepted at 3000 and refused at 2000.
    op.limite_bytes = 3000;
    EXPECT_EQ(http::get(falso.base() + "/grande", {}, op).cuerpo.size(), 3000u);
}

// Under a deadline a slow request is cut where the deadline falls, and once it has passed every
// request fails at once without reaching the service; the deadline ends with its scope.
TEST(Http, RequestsUnderADeadlineStopWhereItFalls) {
    prueba::ServicioFalso falso;
    falso.en("/lento", [](const Peticion&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Contestacion{200, "{}"};
    });
    falso.responder("/rapido", 200, "{}");
    {
        http::Plazo plazo(0.3);
        http::Opciones op;
        // Far longer than the deadline, so only the deadline can cut this request, and the
        // exception type confirms it.
        op.tiempo_s = 30;
        EXPECT_THROW(http::get(falso.base() + "/lento", {}, op), http::PlazoVencido);
        EXPECT_TRUE(http::plazo_vencido());
        EXPECT_THROW(http::get(falso.base() + "/rapido"), http::PlazoVencido);
        // Zero recorded requests show that the call failed before anything was sent.
        EXPECT_EQ(falso.cuantas("/rapido"), 0u);
    }
    EXPECT_FALSE(http::plazo_vencido());
    EXPECT_EQ(http::get(falso.base() + "/rapido").estado, 200);
}

TEST(Http, ConsecutiveRequestsOnOneThreadReuseTheConnection) {
    prueba::ServicioFalso falso;
    // The reply is the client's own port as the service sees it. Equal bodies mean the same
    // connection, since a new one would normally come from another port.
    falso.en("/x", [](const Peticion& p) { return Contestacion{200, p.cabecera("REMOTE_PORT")}; });
    std::string primero = http::get(falso.base() + "/x").cuerpo;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(http::get(falso.base() + "/x").cuerpo, primero);
}

// The window makes its requests on threads that each end after one job: their handles outlive
// them, unharmed, and the next threads reuse their connections.
TEST(Http, RequestsFromThreadsThatEndKeepWorkingAndReuseConnections) {
    prueba::ServicioFalso falso;
    falso.en("/x", [](const Peticion& p) { return Contestacion{200, p.cabecera("REMOTE_PORT")}; });
    std::set<std::string> puertos;
    for (int tanda = 0; tanda < 10; ++tanda) {
        // Each thread writes only its own element and the vector is read after the joins, so no
        // lock is needed. The index h is captured by value because the loop goes on changing it.
        std::vector<std::string> cuerpos(3);
        std::vector<std::thread> hilos;
        for (std::size_t h = 0; h < cuerpos.size(); ++h)
            hilos.emplace_back([&, h] {
                for (int i = 0; i < 3; ++i) cuerpos[h] = http::get(falso.base() + "/x").cuerpo;
            });
        for (auto& h : hilos) h.join();
        puertos.insert(cuerpos.begin(), cuerpos.end());
    }
    EXPECT_EQ(falso.peticiones().size(), 90u);
    // At most three threads run at a time, so three connections are enough. Without reuse across
    // threads, the ten rounds could show up to 30 ports.
    EXPECT_LE(puertos.size(), 3u) << "each kept handle's connection is reused by later threads";
}

TEST(Http, CodificarTable) {
    // The slash is encoded too, so a whole address must not be passed through codificar. Letters
    // outside ASCII are encoded byte by byte in UTF-8: "ó" becomes %C3%B3.
    struct Caso {
        const char* entrada;
        const char* salida;
    } casos[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"}, {"a b", "a+b"}, {"a+b&c=d/e?", "a%2Bb%26c%3Dd%2Fe%3F"},
        {"Sigur Rós", "Sigur+R%C3%B3s"},    {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(http::codificar(c.entrada), c.salida) << c.entrada;
}
