// Accounts and first use with scripted answers: the Last.fm sign-in against the sample world
// (known user, unknown user, a service that is down or unreachable), the Spotify sign-in with a
// scripted authorization, the first-use loop, and the support menu's rules.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/idiomas.hpp"
#include "listening/spotify.hpp"
#include "net/servicios.hpp"
#include "support/con_mundo.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"
#include "window/cuentas.hpp"

namespace {

namespace fs = std::filesystem;
using prueba::escribir;

// A key of the user's own (the sample world takes any); the placeholder is what a build without a
// key of its own carries, and Last.fm refuses it.
constexpr const char* CLAVE = "a3f0c2d4e5b6978812345678abcdef01";
// A second well-formed key, 32 hexadecimal digits like CLAVE, so a test can tell which of the two
// was sent or saved.
constexpr const char* OTRA = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr const char* DE_EJEMPLO = "0123456789abcdef0123456789abcdef";

// The window as the sign-ins see it: scripted answers, and every box and status noted.
struct VentanaGuionada {
    // With no user and a key that passes clave_valida, entrar_lastfm goes straight to the name
    // dialog. Tests of the key dialog overwrite api_key first.
    Config cfg =
        Config{{"usuario", ""}, {"servicio", "lastfm"}, {"api_key", CLAVE}, {"idioma", "es"}};
    // Answers are taken from the front, one per dialog. A nullopt in the queue is a cancel, which
    // lets a script cancel first and answer later, and an empty queue counts as a cancel too.
    std::deque<std::optional<std::string>> textos;  // answers to the input dialogs
    std::deque<bool> respuestas;                    // answers to yes / no
    std::deque<std::optional<std::string>> claves;  // answers to the key dialog
    std::vector<std::string> vistos;                // boxes, questions, statuses, in order
    // The first two are raised by the callbacks of cuenta(). salidas is raised by the quit
    // callback that the tests themselves pass to primer_uso.
    int guardados = 0, reconstrucciones = 0, salidas = 0;

    // The callbacks fill app::Dialogos by position (text, info, error, question, key), so their
    // order must follow its fields. They hold this, so the object must outlive them. Each one
    // notes its call under a leading word ("pedir", "info", "error", "pregunta", "clave") that the
    // tests match on.
    app::Dialogos dialogos() {
        return {[this](const std::string& titulo, const std::string& pregunta,
                       const std::string& inicial) -> std::optional<std::string> {
                    // Noted before the answer is looked up, so a cancelled dialog still leaves its
                    // entry. The initial text is part of the note, which is how tests check what
                    // the dialog was prefilled with.
                    vistos.push_back("pedir " + titulo + " | " + pregunta + " | " + inicial);
                    if (textos.empty()) return std::nullopt;
                    auto r = textos.front();
                    textos.pop_front();
                    return r;
                },
                [this](const std::string& t) { vistos.push_back("info " + t); },
                [this](const std::string& t) { vistos.push_back("error " + t); },
                [this](const std::string& t) {
                    vistos.push_back("pregunta " + t);
                    // Without a scripted answer the reply is No. For primer_uso, No means asking
                    // again, so its script must end in an accepted answer or in a true here, or
                    // the loop would not finish.
                    const bool r = !respuestas.empty() && respuestas.front();
                    if (!respuestas.empty()) respuestas.pop_front();
                    return r;
                },
                [this](const app::PedidoDeClave& p) -> std::optional<std::string> {
                    vistos.push_back("clave " + p.titulo + " | " + p.enlace + " | " + p.inicial);
                    if (claves.empty()) return std::nullopt;
                    auto r = claves.front();
                    claves.pop_front();
                    return r;
                }};
    }
    // The reader hands out a copy of cfg, so whatever a sign-in prepares stays invisible here
    // until it calls the saver. That is why the failure tests can check cfg to prove nothing was
    // stored.
    app::Cuenta cuenta() {
        return {[this] { return cfg; },
                [this](const Config& c) {
                    // The whole configuration is replaced, not merged: a field the sign-in dropped
                    // from its copy would be lost here too.
                    cfg = c;
                    ++guardados;
                },
                [this] { ++reconstrucciones; },
                [this](const std::string& t) { vistos.push_back("estado " + t); }};
    }
};

class Cuentas : public prueba::ConMundo {
  protected:
    // Tests that loop over cases call this again by hand, so it has to restore everything a
    // previous case may have changed: the world's state, the services file and the account's
    // files.
    void SetUp() override {
        ConMundo::SetUp();
        // A case that took the world down would otherwise leave it down for the next one.
        mundo->caer(false);
        // Tests compare request counts exactly, so requests from before must not carry over.
        mundo->olvidar();
        // Written before the reload below, which has to find the new addresses.
        escribir(datos() / "servicios.json", mundo->servicios_json());
        servicios::recargar();
        // Three files that a change of account must remove, and last sonando.jpg, which it must
        // leave. Their contents do not matter, as limpiado() looks at existence alone.
        escribir(rutas::de_datos("tops_lastfm.json"), "{}");
        escribir(rutas::ESTADO(), "{}");
        escribir(rutas::RESUMEN() / "bandas-7day-4.jpg", "x");
        escribir(rutas::AHORA() / "sonando.jpg", "x");
    }
    // True when the three account files are gone and the now-playing image is still there, so a
    // cleanup that removes too much fails as well. False says that at least one of the four
    // differs, not that all survived.
    bool limpiado() const {
        return !fs::exists(rutas::de_datos("tops_lastfm.json")) && !fs::exists(rutas::ESTADO()) &&
               !fs::exists(rutas::RESUMEN() / "bandas-7day-4.jpg") &&
               fs::exists(rutas::AHORA() / "sonando.jpg");
    }
    VentanaGuionada v;
};

// The typed "  muestra \t" must reach both the request and the configuration as "muestra". The
// exact list of notes also proves that no error box came up on the way.
TEST_F(Cuentas, LastfmAceptaAlUsuarioQueExisteSinLosBlancos) {
    v.cfg["usuario"] = "muestra";  // the same account again still cleans up
    v.textos = {std::string("  muestra \t")};
    EXPECT_TRUE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    EXPECT_EQ(v.cfg["usuario"], "muestra");
    EXPECT_EQ(v.cfg["servicio"], "lastfm");
    EXPECT_EQ(v.guardados, 1);
    EXPECT_EQ(v.reconstrucciones, 1);
    EXPECT_TRUE(limpiado());
    EXPECT_EQ(v.vistos, (std::vector<std::string>{
                            "pedir Usar Last.fm | Tu nombre de usuario de Last.fm: | muestra",
                            "estado Ahora se muestra la música de muestra."}));
    // Asserted, not just expected: a count of 1 guarantees that the list of requests is not empty
    // before back() reads it.
    ASSERT_EQ(mundo->cuantos("lastfm", {{"method", "user.getinfo"}}), 1u);
    const auto pedido = mundo->pedidos().back();
    EXPECT_EQ(pedido.param("user"), "muestra");
    EXPECT_EQ(pedido.param("api_key"), CLAVE);
    EXPECT_EQ(pedido.param("format"), "json");
}

// Each rejection must leave the configuration, the counters and the account's files as they were,
// whether the user gave up, the name is unknown or the service is down.
TEST_F(Cuentas, LastfmRechazaSinCambiarNada) {
    struct Caso {
        const char* que;
        std::optional<std::string> respuesta;
        bool caido;
        std::string error;  // start of the error box's text, "" for none
    };
    // Blanks alone count as no answer: "   " ends as silently as a cancel, with the name dialog as
    // the single note.
    const Caso casos[] = {
        {"cancelado", std::nullopt, false, ""},
        {"vacio", std::string("   "), false, ""},
        {"desconocido", std::string("nadie_conocido"), false,
         "error Last.fm no tiene ningún usuario llamado «nadie_conocido»."},
        {"servicio caido (no es JSON)", std::string("muestra"), true,
         "error No se pudo contactar con Last.fm (HTTP 503)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Brings the files back and the world up before the case sets its own state, so the order
        // matters: caer() must come after it.
        SetUp();
        v = VentanaGuionada{};
        mundo->caer(c.caido);
        v.textos = {c.respuesta};
        EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
        // Neither counter can go below zero, so a sum of 0 means both are 0.
        EXPECT_EQ(v.guardados + v.reconstrucciones, 0);
        EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));
        EXPECT_EQ(v.cfg["usuario"], "");
        ASSERT_GE(v.vistos.size(), 1u);
        // Silent cases leave just the dialog's note. For the others, rfind(text, 0) can match at
        // position 0 alone, so comparing it with 0 tests that the last note starts with the
        // expected text.
        if (c.error.empty())
            EXPECT_EQ(v.vistos.size(), 1u);
        else
            EXPECT_EQ(v.vistos.back().rfind(c.error, 0), 0u) << v.vistos.back();
    }
}

TEST_F(Cuentas, LastfmInalcanzableMuestraElErrorSinLaClave) {
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself fails
    // and there is no HTTP status to report.
    escribir(datos() / "servicios.json", R"({"lastfm": "http://127.0.0.1:1"})");
    servicios::recargar();
    v.textos = {std::string("muestra")};
    EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    ASSERT_EQ(v.vistos.size(), 2u);
    EXPECT_EQ(v.vistos[1].rfind("error No se pudo contactar con Last.fm (", 0), 0u) << v.vistos[1];
    // The request carries the key as a parameter, so an error text that quoted the request would
    // put the key on screen.
    EXPECT_EQ(v.vistos[1].find(CLAVE), std::string::npos) << v.vistos[1];
    EXPECT_EQ(v.guardados, 0);
}

// What Last.fm answers decides what the user is told: the name, the key, or Last.fm itself.
TEST_F(Cuentas, LastfmDistingueLaClaveDelNombreYDeUnLastfmQueNoContesta) {
    struct Caso {
        const char* que;
        int estado;
        std::string cuerpo;
        std::vector<std::string> vistos;  // after the name dialog
    };
    // Expected texts come from the same translations the program uses, so rewording a message does
    // not break this test.
    const std::string rechazada = "error " + idiomas::t("es", "clave_rechazada");
    // The note ends in an empty initial value: after a refusal the key dialog does not offer the
    // refused key again.
    const std::string pedir_clave =
        "clave Clave de API de Last.fm… | " + idiomas::t("es", "crear_clave") + " | ";
    // The error number in the body decides, not the HTTP status alone: error 11 arrives with
    // status 200 and is still a failure. A body that is not JSON leaves just the status to show,
    // as in "HTTP 502".
    const Caso casos[] = {
        {"clave invalida",
         403,
         R"({"error": 10, "message": "Invalid API key"})",
         {rechazada, pedir_clave}},
        {"clave suspendida",
         403,
         R"({"error": 26, "message": "Suspended API key"})",
         {rechazada, pedir_clave}},
        {"usuario desconocido",
         404,
         R"({"error": 6, "message": "User not found"})",
         {"error " + idiomas::t("es", "usuario_no_existe", "ana")}},
        {"pagina de un proxy",
         502,
         "<html>Bad Gateway</html>",
         {"error " + idiomas::t("es", "lastfm_inalcanzable", "HTTP 502")}},
        {"otro error de Last.fm",
         200,
         R"({"error": 11, "message": "Service Offline"})",
         {"error " + idiomas::t("es", "lastfm_inalcanzable", "Last.fm 11: Service Offline")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // A new service for each case, so its scripted answer and its request count start from
        // nothing.
        prueba::ServicioFalso falso;
        falso.apuntar_servicios({"lastfm"});
        falso.responder("/2.0/", c.estado, c.cuerpo, {{"method", "user.getinfo"}});
        v = VentanaGuionada{};
        v.cfg["api_key"] = CLAVE;
        v.textos = {std::string("ana")};
        EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
        // The first note is the name dialog, the same in all cases, and is skipped.
        EXPECT_EQ(std::vector<std::string>(v.vistos.begin() + 1, v.vistos.end()), c.vistos);
        EXPECT_EQ(v.guardados, 0);
        // No key is scripted, so the key dialog is cancelled where it appears, and a cancelled
        // dialog must not send the name a second time.
        EXPECT_EQ(falso.cuantas("/2.0/"), 1u);
    }
}

// With this key a request would be pointless, so the key dialog comes first. The first half
// cancels it and expects no request at all; the second answers it and expects the name dialog
// next.
TEST_F(Cuentas, ConLaClaveDeEjemploSePideLaPropiaAntesDelNombreYSeGuarda) {
    v.cfg["api_key"] = DE_EJEMPLO;
    v.claves = {std::nullopt};  // cancelled: the name is not asked, Last.fm not called
    EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    EXPECT_EQ(v.vistos.size(), 1u);
    EXPECT_EQ(mundo->cuantos("lastfm", {{"method", "user.getinfo"}}), 0u);

    v = VentanaGuionada{};
    v.cfg["api_key"] = DE_EJEMPLO;
    // Blanks around the key and capital letters are accepted: what is sent and saved is the
    // trimmed, lower-case form, equal to CLAVE.
    v.claves = {std::string(" A3F0C2D4E5B6978812345678ABCDEF01 ")};
    v.textos = {std::string("muestra")};
    EXPECT_TRUE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    ASSERT_GE(v.vistos.size(), 2u);
    EXPECT_EQ(v.vistos[0].rfind("clave ", 0), 0u);
    EXPECT_EQ(v.vistos[1].rfind("pedir ", 0), 0u);
    EXPECT_EQ(mundo->pedidos().back().param("api_key"), CLAVE);
    EXPECT_EQ(v.cfg["api_key"], CLAVE);
    EXPECT_EQ(v.cfg["usuario"], "muestra");
}

// The service answers by key: "ana" with CLAVE gets 403, the key dialog gives OTRA, and "ana" with
// OTRA gets 200. One name is scripted, so asking for it again would read as a cancel and fail the
// test.
TEST_F(Cuentas, UnaClaveRechazadaSeCambiaYElMismoNombreSeVuelveAComprobar) {
    prueba::ServicioFalso falso;
    falso.apuntar_servicios({"lastfm"});
    falso.responder("/2.0/", 403, R"({"error": 26, "message": "Suspended"})", {{"api_key", CLAVE}});
    falso.responder("/2.0/", 200, R"({"user": {"name": "ana"}})", {{"api_key", OTRA}});
    v.cfg["api_key"] = CLAVE;
    v.textos = {std::string("ana")};
    v.claves = {std::string(OTRA)};
    EXPECT_TRUE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    EXPECT_EQ(v.cfg["api_key"], OTRA);
    EXPECT_EQ(v.cfg["usuario"], "ana");
    // Two requests for the same name, one with each key.
    EXPECT_EQ(falso.cuantas("/2.0/", {{"user", "ana"}}), 2u);
}

// No name is scripted because none should be asked: the saved user serves to try the new key.
TEST_F(Cuentas, LaClaveSeCambiaDesdeLaCuentaYSeCompruebaConElUsuario) {
    v.cfg["usuario"] = "muestra";
    v.claves = {std::string(OTRA)};
    EXPECT_TRUE(app::cambiar_clave("es", v.dialogos(), v.cuenta()));
    EXPECT_EQ(v.cfg["api_key"], OTRA);
    EXPECT_EQ(v.vistos.back(), "estado " + idiomas::t("es", "clave_guardada"));
    // The check must go out with the key just typed, not with the one still saved.
    EXPECT_EQ(mundo->pedidos().back().param("api_key"), OTRA);
    EXPECT_FALSE(limpiado());  // the same account: nothing of it is thrown away

    // The dialog starts from the user's key; cancelling keeps it.
    v.vistos.clear();
    v.claves = {std::nullopt};
    EXPECT_FALSE(app::cambiar_clave("es", v.dialogos(), v.cuenta()));
    // The note ends with the dialog's initial value and a key is 32 characters long, so the last
    // 32 are the key it was prefilled with.
    EXPECT_EQ(v.vistos.front().substr(v.vistos.front().size() - 32), OTRA);
    EXPECT_EQ(v.cfg["api_key"], OTRA);
    // Still the one save from the first half, since v was not reset in between.
    EXPECT_EQ(v.guardados, 1);
}

// A valid key comes back trimmed and in lower case; anything else gives nullopt.
TEST(ClaveValida, SoloTreintaYDosHexadecimalesQueNoSeanLaDeEjemplo) {
    EXPECT_EQ(app::clave_valida(" A3F0C2D4E5B6978812345678ABCDEF01\n"), std::string(CLAVE));
    // In order: empty, 31 digits, 33 digits, a "g" that is not hexadecimal, the sample key, and
    // the sample key in capitals, which shows that letter case does not get it past the
    // comparison.
    for (const char* mala :
         {"", "a3f0c2d4e5b6978812345678abcdef0", "a3f0c2d4e5b6978812345678abcdef012",
          "g3f0c2d4e5b6978812345678abcdef01", DE_EJEMPLO, "0123456789ABCDEF0123456789ABCDEF"})
        EXPECT_EQ(app::clave_valida(mala), std::nullopt) << mala;
}

// Covers the ways in and out of the loop: insisting until a name is accepted, quitting, and
// returning at once or after the key alone when a user is already saved.
TEST_F(Cuentas, PrimerUsoInsisteHastaQueHayUsuarioOSeSale) {
    // Cancel, No to quitting, an unknown user, No again, then a known user.
    v.textos = {std::nullopt, std::string("nadie_conocido"), std::string("muestra")};
    // One No for each failed round: the first follows the cancel, the second follows the unknown
    // name. The third round succeeds and asks nothing more.
    v.respuestas = {false, false};
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_EQ(v.cfg["usuario"], "muestra");
    EXPECT_EQ(v.salidas, 0);
    std::vector<std::string> tipos;
    // Keeps the first word of each note, so the sequence can be compared without the texts. "info"
    // appears once, so the introduction is not repeated in each round.
    for (const auto& s : v.vistos) tipos.push_back(s.substr(0, s.find(' ')));
    EXPECT_EQ(tipos, (std::vector<std::string>{"info", "pedir", "pregunta", "pedir", "error",
                                               "pregunta", "pedir", "estado"}));
    EXPECT_EQ(v.vistos[2], "pregunta ¿Salir sin usuario?");

    // Yes to quitting ends the loop and the program.
    v = VentanaGuionada{};
    // With no names scripted the dialog is cancelled, and Yes then ends it: introduction, dialog
    // and question make the three notes expected below.
    v.respuestas = {true};
    EXPECT_FALSE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_EQ(v.salidas, 1);
    EXPECT_EQ(v.vistos.size(), 3u);

    // With a user already there nothing is asked.
    v = VentanaGuionada{};
    v.cfg["usuario"] = "muestra";
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_TRUE(v.vistos.empty());

    // A user with the placeholder key (what an older version saved) is asked for a key only.
    v = VentanaGuionada{};
    v.cfg["usuario"] = "muestra";
    v.cfg["api_key"] = DE_EJEMPLO;
    v.claves = {std::string(OTRA)};
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_EQ(v.cfg["api_key"], OTRA);
    // The key dialog and one note after it: no introduction and no name dialog.
    ASSERT_EQ(v.vistos.size(), 2u);
    EXPECT_EQ(v.vistos[0].rfind("clave ", 0), 0u);
}

// A Spotify side whose answers the test sets; notes the status shown while it waits.
struct SpotifyGuionado {
    std::string token = "AQD-refresco";
    // Each flag makes one step of the sign-in throw: the authorization, the lookup of the name,
    // the protection of the token, or the authorization again as a cancel by the user.
    bool falla_entrar = false, falla_nombre = false, falla_proteger = false, cancelada = false;
    std::string estado_al_esperar;
    // The callbacks hold both this object and v by reference, so both must outlive the returned
    // value. Resetting v by assignment is fine, as it stays the same object.
    app::SpotifyEntrada entrada(VentanaGuionada& v) {
        return {[this, &v](const std::string& id, const app::ControlEntrada&) {
                    // Takes the last note at the moment authorization starts, which proves the
                    // waiting status was shown before the call and not after it.
                    estado_al_esperar = v.vistos.empty() ? "" : v.vistos.back();
                    if (falla_entrar)
                        throw std::runtime_error("No llego el permiso de Spotify a tiempo.");
                    // A cancel travels as an exception too, told apart from a real failure by its
                    // text, spotify::CANCELADA.
                    if (cancelada) throw std::runtime_error(spotify::CANCELADA);
                    // The client ID becomes part of the token, so the saved value shows which ID
                    // reached the authorization.
                    return token + "-" + id;
                },
                [this](const Config& c) {
                    if (falla_nombre) throw std::runtime_error("401");
                    // Reads the token from the configuration it is given, so the caller must have
                    // put it there before asking for the name.
                    return "Ana (" + c["spotify_refresh"].get<std::string>() + ")";
                },
                [this](const std::string& t) {
                    if (falla_proteger) throw std::runtime_error("sin llavero");
                    return "protegido:" + t;
                }};
    }
};

// The values trace the whole path: " cid123 " is trimmed, authorization returns
// "AQD-refresco-cid123", protection prefixes "protegido:", and the name is looked up with that
// protected token already in the configuration.
TEST_F(Cuentas, SpotifyGuardaElTokenProtegidoYElNombre) {
    v.cfg["usuario"] = "muestra";
    v.cfg["spotify_client_id"] = "viejo";
    v.textos = {std::string(" cid123 ")};
    SpotifyGuionado s;
    app::entrar_spotify("es", v.dialogos(), v.cuenta(), s.entrada(v));
    EXPECT_EQ(s.estado_al_esperar, "estado Esperando tu permiso en el navegador…");
    EXPECT_EQ(v.cfg["servicio"], "spotify");
    EXPECT_EQ(v.cfg["spotify_client_id"], "cid123");
    EXPECT_EQ(v.cfg["spotify_refresh"], "protegido:AQD-refresco-cid123");
    EXPECT_EQ(v.cfg["spotify_nombre"], "Ana (protegido:AQD-refresco-cid123)");
    EXPECT_EQ(v.cfg["usuario"], "muestra");  // the Last.fm name stays
    EXPECT_EQ(v.vistos.front(), "pedir Usar Spotify | El Client ID de tu app de Spotify: | viejo");
    EXPECT_EQ(v.vistos.back(), "estado Conectado a Spotify.");
    EXPECT_TRUE(limpiado());

    v = VentanaGuionada{};
    v.textos = {std::string("cid123")};
    // Failing to get the name is not fatal: the sign-in is still stored, under the generic name
    // "Spotify".
    s.falla_nombre = true;
    app::entrar_spotify("es", v.dialogos(), v.cuenta(), s.entrada(v));
    EXPECT_EQ(v.cfg["spotify_nombre"], "Spotify");
}

TEST_F(Cuentas, SpotifyFallidoNoCambiaNadaNiGuardaElTokenEnClaro) {
    // Case 0 cancels the client ID dialog, 1 fails the authorization, 2 fails the protection of
    // the token, 3 is cancelled during the authorization.
    for (int caso = 0; caso < 4; ++caso) {
        SCOPED_TRACE(caso);
        SetUp();
        v = VentanaGuionada{};
        SpotifyGuionado s;
        s.falla_entrar = caso == 1;
        s.falla_proteger = caso == 2;
        s.cancelada = caso == 3;
        v.textos = {caso == 0 ? std::optional<std::string>{} : std::string("cid")};
        app::entrar_spotify("es", v.dialogos(), v.cuenta(), s.entrada(v));
        EXPECT_EQ(v.guardados, 0);
        EXPECT_EQ(v.cfg["servicio"], "lastfm");
        // Matters most in case 2, where a token was already obtained: if it cannot be protected it
        // must not be stored in any form.
        EXPECT_FALSE(v.cfg.contains("spotify_refresh"));
        EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));
        if (caso == 3) {
            // Cancelled by the user: said in the status, no error box.
            EXPECT_EQ(v.vistos.back(), "estado " + idiomas::t("es", "spotify_cancelado"));
        } else if (caso > 0) {
            ASSERT_GE(v.vistos.size(), 3u);
            // An empty status clears the waiting message before the error box opens, so the window
            // does not go on saying that it waits.
            EXPECT_EQ(v.vistos[v.vistos.size() - 2], "estado ");
            EXPECT_EQ(v.vistos.back(), caso == 1 ? "error No llego el permiso de Spotify a tiempo."
                                                 : "error sin llavero");
        }
    }
}

// Switching to this source changes "servicio" and keeps the other accounts' fields. A second call
// finds it already chosen, returns false and saves nothing.
TEST_F(Cuentas, ElReproductorDelEquipoNoPideCuentaYConservaLasDemas) {
    v.cfg["usuario"] = "";
    v.cfg["spotify_client_id"] = "id";
    EXPECT_TRUE(app::usar_sistema(v.dialogos(), v.cuenta()));
    EXPECT_EQ(v.cfg["servicio"], "sistema");
    EXPECT_EQ(v.cfg["spotify_client_id"], "id") << "going back needs no new sign-in";
    EXPECT_EQ(v.guardados, 1);
    EXPECT_EQ(v.reconstrucciones, 1);
    EXPECT_TRUE(limpiado()) << "the previous account's files go";
    EXPECT_FALSE(app::usar_sistema(v.dialogos(), v.cuenta())) << "already the source";
    EXPECT_EQ(v.guardados, 1);
    // First use asks for no Last.fm user then.
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    // v was never reset, so this also shows that neither usar_sistema call opened a box or set a
    // status.
    EXPECT_TRUE(v.vistos.empty());
    EXPECT_EQ(v.salidas, 0);
}

TEST(Apoyo, EntradasDelMenu) {
    // This test has no fixture, so it loads the translations itself before asking for texts in
    // "es".
    idiomas::usar_carpeta(fs::path(FONDALIA_RESOURCES) / "idiomas");
    // One entry for each rule: values with TU_USUARIO, empty values and values that are not text
    // are left out. The tip note goes to names containing "ko-fi" in any letter case, so "KO-FI
    // directo" gets it and "kofi sin guion" does not.
    const Config cfg = {{"donaciones",
                         {{"PayPal", "https://paypal.me/ana"},
                          {"Ko-fi", "https://ko-fi.com/ana"},
                          {"Bitcoin", "bc1qxyz"},
                          {"Patreon", "https://patreon.com/TU_USUARIO"},
                          {"Vacio", ""},
                          {"KO-FI directo", "ana"},
                          {"Numero", 5},
                          {"kofi sin guion", "https://k"}}}};
    const std::string nota = "   \u00b7   propina única, sin crear cuenta";
    const auto e = app::entradas_de_apoyo(cfg, "es");
    std::vector<std::pair<std::string, std::string>> vistas;
    for (const auto& x : e) vistas.emplace_back(x.texto, x.valor);
    // The order is part of the check: the entries keep the configuration's order and are not
    // sorted by name.
    EXPECT_EQ(vistas, (std::vector<std::pair<std::string, std::string>>{
                          {"PayPal", "https://paypal.me/ana"},
                          {"Ko-fi" + nota, "https://ko-fi.com/ana"},
                          {"Bitcoin", "bc1qxyz"},
                          {"KO-FI directo" + nota, "ana"},
                          {"kofi sin guion", "https://k"}}));
    // A missing section, a section of the wrong type and one whose single entry is left out all
    // give an empty list, not an exception.
    for (const Config& nada : {Config::object(), Config{{"donaciones", "x"}},
                               Config{{"donaciones", {{"a", "TU_USUARIO"}}}}})
        EXPECT_TRUE(app::entradas_de_apoyo(nada, "es").empty());

    EXPECT_EQ(app::accion_de_apoyo("https://ko-fi.com/ana"), app::Apoyo::abrir);
    EXPECT_EQ(app::accion_de_apoyo("http://x"), app::Apoyo::abrir);
    EXPECT_EQ(app::accion_de_apoyo("bc1qxyz"), app::Apoyo::copiar);
    EXPECT_EQ(app::accion_de_apoyo("ana@example.com"), app::Apoyo::copiar);
}

}  // namespace
