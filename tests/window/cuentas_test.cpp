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
#include "net/servicios.hpp"
#include "support/con_mundo.hpp"
#include "support/temporal.hpp"
#include "window/cuentas.hpp"

namespace {

namespace fs = std::filesystem;
using prueba::escribir;

constexpr const char* CLAVE = "0123456789abcdef0123456789abcdef";

// The window as the sign-ins see it: scripted answers, and every box and status noted.
struct VentanaGuionada {
    Config cfg =
        Config{{"usuario", ""}, {"servicio", "lastfm"}, {"api_key", CLAVE}, {"idioma", "es"}};
    std::deque<std::optional<std::string>> textos;  // answers to the input dialogs
    std::deque<bool> respuestas;                    // answers to yes / no
    std::vector<std::string> vistos;                // boxes, questions, statuses, in order
    int guardados = 0, reconstrucciones = 0, salidas = 0;

    app::Dialogos dialogos() {
        return {[this](const std::string& titulo, const std::string& pregunta,
                       const std::string& inicial) -> std::optional<std::string> {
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
                    const bool r = !respuestas.empty() && respuestas.front();
                    if (!respuestas.empty()) respuestas.pop_front();
                    return r;
                }};
    }
    app::Cuenta cuenta() {
        return {[this] { return cfg; },
                [this](const Config& c) {
                    cfg = c;
                    ++guardados;
                },
                [this] { ++reconstrucciones; },
                [this](const std::string& t) { vistos.push_back("estado " + t); }};
    }
};

class Cuentas : public prueba::ConMundo {
  protected:
    void SetUp() override {
        ConMundo::SetUp();
        mundo->caer(false);
        mundo->olvidar();
        escribir(datos() / "servicios.json", mundo->servicios_json());
        servicios::recargar();
        escribir(rutas::de_datos("tops_lastfm.json"), "{}");
        escribir(rutas::ESTADO(), "{}");
        escribir(rutas::RESUMEN() / "bandas-7day-4.jpg", "x");
        escribir(rutas::AHORA() / "sonando.jpg", "x");
    }
    bool limpiado() const {
        return !fs::exists(rutas::de_datos("tops_lastfm.json")) && !fs::exists(rutas::ESTADO()) &&
               !fs::exists(rutas::RESUMEN() / "bandas-7day-4.jpg") &&
               fs::exists(rutas::AHORA() / "sonando.jpg");
    }
    VentanaGuionada v;
};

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
    ASSERT_EQ(mundo->cuantos("lastfm", {{"method", "user.getinfo"}}), 1u);
    const auto pedido = mundo->pedidos().back();
    EXPECT_EQ(pedido.param("user"), "muestra");
    EXPECT_EQ(pedido.param("api_key"), CLAVE);
    EXPECT_EQ(pedido.param("format"), "json");
}

TEST_F(Cuentas, LastfmRechazaSinCambiarNada) {
    struct Caso {
        const char* que;
        std::optional<std::string> respuesta;
        bool caido;
        std::string error;  // start of the error box's text, "" for none
    };
    const Caso casos[] = {
        {"cancelado", std::nullopt, false, ""},
        {"vacio", std::string("   "), false, ""},
        {"desconocido", std::string("nadie_conocido"), false,
         "error Last.fm no tiene ningún usuario llamado «nadie_conocido»."},
        {"servicio caido (no es JSON)", std::string("muestra"), true, "error [json.exception"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        SetUp();
        v = VentanaGuionada{};
        mundo->caer(c.caido);
        v.textos = {c.respuesta};
        EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
        EXPECT_EQ(v.guardados + v.reconstrucciones, 0);
        EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));
        EXPECT_EQ(v.cfg["usuario"], "");
        ASSERT_GE(v.vistos.size(), 1u);
        if (c.error.empty())
            EXPECT_EQ(v.vistos.size(), 1u);
        else
            EXPECT_EQ(v.vistos.back().rfind(c.error, 0), 0u) << v.vistos.back();
    }
}

TEST_F(Cuentas, LastfmInalcanzableMuestraElErrorSinLaClave) {
    escribir(datos() / "servicios.json", R"({"lastfm": "http://127.0.0.1:1"})");
    servicios::recargar();
    v.textos = {std::string("muestra")};
    EXPECT_FALSE(app::entrar_lastfm("es", v.dialogos(), v.cuenta()));
    ASSERT_EQ(v.vistos.size(), 2u);
    EXPECT_EQ(v.vistos[1].rfind("error ", 0), 0u);
    EXPECT_EQ(v.vistos[1].find(CLAVE), std::string::npos) << v.vistos[1];
    EXPECT_EQ(v.guardados, 0);
}

TEST_F(Cuentas, PrimerUsoInsisteHastaQueHayUsuarioOSeSale) {
    // Cancel, No to quitting, an unknown user, No again, then a known user.
    v.textos = {std::nullopt, std::string("nadie_conocido"), std::string("muestra")};
    v.respuestas = {false, false};
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_EQ(v.cfg["usuario"], "muestra");
    EXPECT_EQ(v.salidas, 0);
    std::vector<std::string> tipos;
    for (const auto& s : v.vistos) tipos.push_back(s.substr(0, s.find(' ')));
    EXPECT_EQ(tipos, (std::vector<std::string>{"info", "pedir", "pregunta", "pedir", "error",
                                               "pregunta", "pedir", "estado"}));
    EXPECT_EQ(v.vistos[2], "pregunta ¿Salir sin usuario?");

    // Yes to quitting ends the loop and the program.
    v = VentanaGuionada{};
    v.respuestas = {true};
    EXPECT_FALSE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_EQ(v.salidas, 1);
    EXPECT_EQ(v.vistos.size(), 3u);

    // With a user already there nothing is asked.
    v = VentanaGuionada{};
    v.cfg["usuario"] = "muestra";
    EXPECT_TRUE(app::primer_uso("es", v.dialogos(), v.cuenta(), [&] { ++v.salidas; }));
    EXPECT_TRUE(v.vistos.empty());
}

// A Spotify side whose answers the test sets; notes the status shown while it waits.
struct SpotifyGuionado {
    std::string token = "AQD-refresco";
    bool falla_entrar = false, falla_nombre = false, falla_proteger = false;
    std::string estado_al_esperar;
    app::SpotifyEntrada entrada(VentanaGuionada& v) {
        return {[this, &v](const std::string& id) {
                    estado_al_esperar = v.vistos.empty() ? "" : v.vistos.back();
                    if (falla_entrar)
                        throw std::runtime_error("No llego el permiso de Spotify a tiempo.");
                    return token + "-" + id;
                },
                [this](const Config& c) {
                    if (falla_nombre) throw std::runtime_error("401");
                    return "Ana (" + c["spotify_refresh"].get<std::string>() + ")";
                },
                [this](const std::string& t) {
                    if (falla_proteger) throw std::runtime_error("sin llavero");
                    return "protegido:" + t;
                }};
    }
};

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
    s.falla_nombre = true;
    app::entrar_spotify("es", v.dialogos(), v.cuenta(), s.entrada(v));
    EXPECT_EQ(v.cfg["spotify_nombre"], "Spotify");
}

TEST_F(Cuentas, SpotifyFallidoNoCambiaNadaNiGuardaElTokenEnClaro) {
    for (int caso = 0; caso < 3; ++caso) {
        SCOPED_TRACE(caso);
        SetUp();
        v = VentanaGuionada{};
        SpotifyGuionado s;
        s.falla_entrar = caso == 1;
        s.falla_proteger = caso == 2;
        v.textos = {caso == 0 ? std::optional<std::string>{} : std::string("cid")};
        app::entrar_spotify("es", v.dialogos(), v.cuenta(), s.entrada(v));
        EXPECT_EQ(v.guardados, 0);
        EXPECT_EQ(v.cfg["servicio"], "lastfm");
        EXPECT_FALSE(v.cfg.contains("spotify_refresh"));
        EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));
        if (caso > 0) {
            ASSERT_GE(v.vistos.size(), 3u);
            EXPECT_EQ(v.vistos[v.vistos.size() - 2], "estado ");
            EXPECT_EQ(v.vistos.back(), caso == 1 ? "error No llego el permiso de Spotify a tiempo."
                                                 : "error sin llavero");
        }
    }
}

TEST(Apoyo, EntradasDelMenu) {
    idiomas::usar_carpeta(fs::path(FONDALIA_RESOURCES) / "idiomas");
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
    EXPECT_EQ(vistas, (std::vector<std::pair<std::string, std::string>>{
                          {"PayPal", "https://paypal.me/ana"},
                          {"Ko-fi" + nota, "https://ko-fi.com/ana"},
                          {"Bitcoin", "bc1qxyz"},
                          {"KO-FI directo" + nota, "ana"},
                          {"kofi sin guion", "https://k"}}));
    for (const Config& nada : {Config::object(), Config{{"donaciones", "x"}},
                               Config{{"donaciones", {{"a", "TU_USUARIO"}}}}})
        EXPECT_TRUE(app::entradas_de_apoyo(nada, "es").empty());

    EXPECT_EQ(app::accion_de_apoyo("https://ko-fi.com/ana"), app::Apoyo::abrir);
    EXPECT_EQ(app::accion_de_apoyo("http://x"), app::Apoyo::abrir);
    EXPECT_EQ(app::accion_de_apoyo("bc1qxyz"), app::Apoyo::copiar);
    EXPECT_EQ(app::accion_de_apoyo("ana@example.com"), app::Apoyo::copiar);
}

}  // namespace
