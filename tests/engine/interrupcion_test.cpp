// The now-playing interruption: reading what Last.fm says is playing, deciding whether the
// wallpaper must change, making and reusing the wallpaper file, setting it on every monitor or
// one, and pruning the folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/estado.hpp"
#include "engine/interrupcion.hpp"
#include "foundation/archivos.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "support/coma_decimal.hpp"
#include "support/escritorio_falso.hpp"
#include "support/mensajes_del_log.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using now_playing::Actual;

namespace {

// ---- Reading the reply -------------------------------------------------------------------

json pista(const std::string& artista, const std::string& album, const std::string& tema,
           const json& attr = nullptr) {
    // Last.fm wraps artist and album in objects whose text sits under "#text", while the track
    // name is a plain string. The helper keeps that uneven shape, so the reader is tested on both
    // forms.
    json t = {{"artist", {{"mbid", ""}, {"#text", artista}}},
              {"album", {{"mbid", ""}, {"#text", album}}},
              {"name", tema}};
    // With no attr given the key is left out altogether rather than set to null, which is how a
    // track that is not playing is represented in these tables.
    if (!attr.is_null()) t["@attr"] = attr;
    return t;
}

// The flag is the text "true", not a JSON boolean. The table below also has an entry with "false",
// so the mere presence of the key cannot be enough.
const json SONANDO = {{"nowplaying", "true"}};

// Each row pairs a reply with what leer_sonando must return. Text is trimmed at both ends, so "
// Soda Stereo " gives "Soda Stereo" and "Signos\t" gives "Signos". A single object is accepted in
// place of the list. A later entry marked as playing does not count when the first is unmarked. A
// part that is absent or not text, such as the album 7, becomes an empty string and does not void
// the track.
TEST(LeerSonando, SoloLaPrimeraEntradaMarcadaComoSonandoCuenta) {
    struct Caso {
        const char* que;
        json respuesta;
        std::optional<Actual> esperado;
    };
    const std::vector<Caso> casos = {
        {"lista con la primera sonando",
         {{"recenttracks",
           {{"track",
             {pista(" Soda Stereo ", "Signos\t", " Persiana Americana", SONANDO),
              pista("X", "Y", "Z")}}}}},
         Actual{"Soda Stereo", "Signos", "Persiana Americana"}},
        {"un objeto en lugar de la lista",
         {{"recenttracks", {{"track", pista("A", "", "T", SONANDO)}}}},
         Actual{"A", "", "T"}},
        {"primera sin @attr aunque otra suene",
         {{"recenttracks", {{"track", {pista("A", "B", "C"), pista("D", "E", "F", SONANDO)}}}}},
         std::nullopt},
        {"nowplaying distinto de \"true\"",
         {{"recenttracks", {{"track", {pista("A", "B", "C", {{"nowplaying", "false"}})}}}}},
         std::nullopt},
        {"lista vacia", {{"recenttracks", {{"track", json::array()}}}}, std::nullopt},
        {"sin lista (forma vieja de Last.fm)", {{"recenttracks", {{"#text", "\n"}}}}, std::nullopt},
        {"partes que faltan o no son texto",
         {{"recenttracks",
           {{"track", {{{"artist", {{"#text", "A"}}}, {"album", 7}, {"@attr", SONANDO}}}}}}},
         Actual{"A", "", ""}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The comparison is on the optional itself, so "nothing is playing" (nullopt) stays
        // distinct from a track whose parts are all empty.
        EXPECT_EQ(now_playing::leer_sonando(c.respuesta), c.esperado);
    }
}

// Runs the same reader over recorded replies: one with a track playing and one without, which must
// give nullopt and not an exception.
TEST(LeerSonando, RespuestaGrabadaDeLastfm) {
    const auto actual = now_playing::leer_sonando(
        json::parse(prueba::fixture("lastfm/user.getrecenttracks_nowplaying.json")));
    EXPECT_EQ(actual, (Actual{"The Killers", "Hot Fuss", "Smile Like You Mean It"}));
    EXPECT_EQ(
        now_playing::leer_sonando(json::parse(prueba::fixture("lastfm/user.getrecenttracks.json"))),
        std::nullopt);
}

// An error object must not pass for "nothing playing". The exception text is built from the
// reply's code and message, as in "Last.fm 6: ...".
TEST(LeerSonando, UnObjetoDeErrorSeLevantaConSuCodigoYMensaje) {
    try {
        now_playing::leer_sonando(json::parse(prueba::fixture("lastfm/error_user_not_found.json")));
        // FAIL returns from the test instead of throwing, so the catch below cannot swallow it.
        FAIL() << "no levanto";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Last.fm 6: No user with that name was found");
    }
}

// Case, accents, spaces and punctuation are dropped from each part and the parts are joined with
// "|", so "(En) El Séptimo Día" becomes "enelseptimodia". The key decides whether a track is the
// one already on screen, so two different tracks must not share it.
TEST(ClaveDeTema, NormalizaCadaParteYSeparaLasEscriturasNoLatinas) {
    EXPECT_EQ(now_playing::clave_de({"Soda Stereo", "Canción Animal", "(En) El Séptimo Día"}),
              "sodastereo|cancionanimal|enelseptimodia");
    // Names wholly in other scripts must not collapse into one key.
    EXPECT_NE(now_playing::clave_de({"星野源", "POP VIRUS", "恋"}),
              now_playing::clave_de({"Кино", "POP VIRUS", "Группа крови"}));
}

// ---- Pieces with a data folder, a fake Last.fm and catalogue, and a fake desktop -----------

std::string jpeg_de_prueba() {
    // Builds a picture that really decodes, in contrast to the runs of 'x' that other tests serve
    // as a broken cover.
    imagen::Imagen ruido = imagen::ruido_gaussiano(500, 500, 50, 7);
    return imagen::codificar_jpeg(imagen::convertir(ruido, imagen::Modo::RGB), 90);
}

// Shared ground for the tests that run whole passes. Requests go to a local fake server,
// wallpapers to a fake desktop, and files to the data folder that ConDatos prepares. Tests fill
// the resolver's cache with conocido, call into now_playing, then read the result from the log,
// the state, the folder and the calls both fakes recorded.
class Interrupcion : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        // The services are pointed at the fake before any test body runs, so the passes ask it for
        // tracks and covers.
        falso.apuntar_servicios();
        falso.en("/tapa.jpg", [](const prueba::Peticion&) {
            // Static, so the cover is encoded once for the whole run and each request gets a copy
            // of the same bytes.
            static const std::string tapa = jpeg_de_prueba();
            return prueba::Contestacion{200, tapa, "image/jpeg"};
        });
        // The baseline settings: the wallpaper goes on every monitor unless a test changes
        // interrumpir_en. The font set and language given here reappear in the stamp of the file
        // names.
        cfg = {{"usuario", "ana"},
               {"api_key", "0123456789abcdef0123456789abcdef"},
               {"fuentes", "segoe"},
               {"idioma", "es"},
               {"interrumpir_en", "todos"}};
    }

    // Known to the resolver without asking any catalogue: its cache holds the record.
    void conocido(const std::string& clave, const json& registro) {
        // The existing cache is read first and written back with one more entry, so several calls
        // in a test add up. Keys are "artist|album", or "tema|artist|track" for a lookup by song,
        // with each part already folded. A null record stands for something looked up before and
        // found to have no cover.
        json cache = json::object();
        if (fs::exists(rutas::de_datos("resueltos.json")))
            cache = json::parse(prueba::leer(rutas::de_datos("resueltos.json")));
        cache[clave] = registro;
        prueba::escribir(rutas::de_datos("resueltos.json"), cache.dump(2));
    }
    // A complete catalogue record whose cover address leads back to the fake server. The source
    // "itunes" is what later shows up in brackets in the "fondo nuevo" log entry.
    json disco(const std::string& artista, const std::string& album) const {
        return {{"artista", artista},   {"album", album},
                {"anio", "1990"},       {"arte", falso.base() + "/tapa.jpg"},
                {"fuente", "itunes"},   {"artista_pedido", artista},
                {"paises", "ARGENTINA"}};
    }

    std::vector<std::string> log() const { return prueba::mensajes_del_log(rutas::LOG()); }
    // The iterator throws if the folder does not exist, so a check that this is empty also
    // requires the folder to be there. The order of the entries is unspecified; tests rely on the
    // count or on particular names.
    std::vector<fs::path> en_ahora() const {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(rutas::AHORA())) r.push_back(e.path());
        return r;
    }

    prueba::ServicioFalso falso;
    // A desktop with two monitors, which is why a request for monitor 3 ends on monitor 2 further
    // down.
    prueba::EscritorioFalso escritorio{2};
    Config cfg;
};

// One call must make exactly one request. It asks for a single entry because only the first one is
// considered.
TEST_F(Interrupcion, PideElUltimoTemaConLaClaveYElAgenteDelProducto) {
    falso.fixture("/2.0/", "lastfm/user.getrecenttracks_nowplaying.json");
    EXPECT_EQ(now_playing::sonando(cfg),
              (Actual{"The Killers", "Hot Fuss", "Smile Like You Mean It"}));
    ASSERT_EQ(falso.peticiones().size(), 1u);
    const prueba::Peticion p = falso.peticiones()[0];
    EXPECT_EQ(p.consulta, (http::Pares{{"method", "user.getrecenttracks"},
                                       {"user", "ana"},
                                       {"api_key", "0123456789abcdef0123456789abcdef"},
                                       {"format", "json"},
                                       {"limit", "1"}}));
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // the opening bracket is left free.
    EXPECT_EQ(p.cabecera("User-Agent").rfind("Fondalia/1.0 ( ", 0), 0u);
}

// The body decides, not the status: a 404 carrying a Last.fm error object still yields that
// service's own message, while a 503 with an HTML page fails because it cannot be read as JSON.
TEST_F(Interrupcion, ElEstadoHttpNoImportaPeroUnCuerpoQueNoEsJsonLevanta) {
    falso.fixture("/2.0/", "lastfm/error_user_not_found.json", {}, 404);
    EXPECT_THROW(
        {
            try {
                now_playing::sonando(cfg);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Last.fm 6: No user with that name was found");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
                // text has been checked.
                throw;
            }
        },
        std::runtime_error);
    falso.responder("/2.0/", 503, "<html>Service Unavailable</html>");
    // The JSON library's parse error derives from std::exception, not std::runtime_error, so
    // callers depend on the failure arriving as a runtime_error.
    EXPECT_THROW(now_playing::sonando(cfg), std::runtime_error);
}

// Follows one track through its whole life: made and set, repeated, its file deleted, another
// track of the album, and a rotation in between. The counters accumulate from step to step, so the
// order of the blocks matters.
TEST_F(Interrupcion, PoneElFondoUnaVezYLuegoSoloAnotaLoQueSuena) {
    conocido("sodastereo|cancionanimal", disco("Soda Stereo", "Canción Animal"));
    const Actual a{"Soda Stereo", "Canción Animal", "De Música Ligera"};

    now_playing::interrumpir(cfg, a);
    // The name is artist, album and track with Latin accents folded, then a stamp in brackets
    // holding the font set, the language and the four area values with three decimals.
    const fs::path esperado =
        rutas::AHORA() /
        "Soda Stereo - Cancion Animal - De Musica Ligera [segoe es 0.214-0.075-0.977-0.838].jpg";
    ASSERT_TRUE(fs::exists(esperado));
    EXPECT_EQ(imagen::leer(esperado).ancho, 2560);
    EXPECT_EQ(escritorio.fondo_entero, fs::absolute(esperado));
    // The whole log is compared, so an extra entry in a first pass would fail here as well as a
    // lost one.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "suena: Soda Stereo - De Música Ligera  [Canción Animal]",
                         "    fondo nuevo: " + esperado.filename().string() + " (itunes)",
                         "    fondo -> " + esperado.filename().string()}));
    // The key and path saved here let the next pass recognise the track and check that its file
    // still exists; the mode "ahora" says the desktop is showing it.
    const auto estado = now_playing::leer_estado();
    EXPECT_EQ(estado["ultima_clave"], "sodastereo|cancionanimal|demusicaligera");
    EXPECT_EQ(estado["ultima_ruta"], esperado.string());
    EXPECT_EQ(estado["modo"], "ahora");
    EXPECT_TRUE(estado["ultimo_cambio"].is_number());

    // The same track again: one log line, nothing downloaded, nothing set.
    const size_t pedidos = falso.peticiones().size();
    const size_t puestas = escritorio.llamadas.size();
    now_playing::interrumpir(cfg, a);
    // Three entries from the first pass plus the single "suena" entry of this one.
    EXPECT_EQ(log().size(), 4u);
    EXPECT_EQ(log().back(), "suena: Soda Stereo - De Música Ligera  [Canción Animal]");
    EXPECT_EQ(falso.peticiones().size(), pedidos);
    EXPECT_EQ(escritorio.llamadas.size(), puestas);

    // The file gone: made again (from the cached cover) and set again.
    fs::remove(esperado);
    now_playing::interrumpir(cfg, a);
    EXPECT_TRUE(fs::exists(esperado));
    EXPECT_EQ(falso.peticiones().size(), pedidos);
    EXPECT_EQ(escritorio.llamadas_de("poner_fondo").size(), 2u);

    // Another track of the album: a new file; a rotation in between: the same file set again.
    now_playing::interrumpir(cfg, {"Soda Stereo", "Canción Animal", "Hombre al Agua"});
    EXPECT_EQ(en_ahora().size(), 2u);
    // The key and the file both still match the track, but the mode says a rotation has since
    // taken over the desktop, so the wallpaper has to be set again.
    now_playing::guardar_estado({{"modo", "rotacion"}});
    now_playing::interrumpir(cfg, {"Soda Stereo", "Canción Animal", "Hombre al Agua"});
    // Four settings in all: the first, the one after the file was deleted, the second track, and
    // the one after the rotation. The last reused its file, so the folder still holds two.
    EXPECT_EQ(escritorio.llamadas_de("poner_fondo").size(), 4u);
    EXPECT_EQ(en_ahora().size(), 2u);
}

// A monitor number outside the range goes to the nearest one: with two monitors, "3" lands on 2
// and 0 lands on 1. Text that is not a number, "-1" included, or a failure to set just that
// monitor, falls back to all of them with the reason in the log.
TEST_F(Interrupcion, UnMonitorElegidoOTodosCuandoNoSePuede) {
    conocido("sodastereo|signos", disco("Soda Stereo", "Signos"));
    const Actual a{"Soda Stereo", "Signos", ""};
    struct Caso {
        json donde;
        bool falla_poner;
        std::string detalle;  // the log entry after "fondo nuevo" or "suena"
    };
    // An empty track is left out of the name together with its separator.
    const std::string nombre = "Soda Stereo - Signos [segoe es 0.214-0.075-0.977-0.838].jpg";
    const std::vector<Caso> casos = {
        {"3", false, "    fondo -> " + nombre + " (monitor 2)"},
        {0, false, "    fondo -> " + nombre + " (monitor 1)"},
        {"uno", false,
         "    no pude usar solo ese monitor (interrumpir_en no es un numero de monitor: uno), va "
         "en todos"},
        {"-1", false,
         "    no pude usar solo ese monitor (interrumpir_en no es un numero de monitor: -1), va en "
         "todos"},
        {"1", true, ""},
    };
    // The wallpaper is made beforehand so each pass below reuses it. No "fondo nuevo" entry is
    // then logged, and the monitor entry comes right after "suena", at index 1.
    ASSERT_TRUE(now_playing::fondo_de("Soda Stereo", "Signos", "", &cfg));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.donde.dump());
        // Without this, the second case would find the same track already showing and stop after
        // one log entry. Deleting the log as well makes the indexes start from zero in each case.
        fs::remove(rutas::ESTADO());
        fs::remove(rutas::LOG());
        escritorio.llamadas.clear();
        escritorio.falla_poner_todos = c.falla_poner;
        cfg["interrumpir_en"] = c.donde;
        now_playing::interrumpir(cfg, a);
        const auto l = log();
        ASSERT_GE(l.size(), 2u);
        if (c.falla_poner) {
            EXPECT_EQ(l[1].rfind("    no pude usar solo ese monitor (", 0), 0u) << l[1];
            EXPECT_EQ(l[2], "    fondo -> " + nombre);
            // The calls were cleared at the top of the loop, so this one is the fallback that
            // covers the whole desktop.
            EXPECT_EQ(escritorio.llamadas_de("poner_fondo").size(), 1u);
        } else {
            EXPECT_EQ(l[1], c.detalle);
        }
    }
    EXPECT_EQ(now_playing::leer_estado()["modo"], "ahora");
}

// With no cover under the album or the song, the pass logs it and leaves both desktop and state
// alone. When only the album is unknown, the record found by song is used, and its album name
// replaces the one the player gave.
TEST_F(Interrupcion, SinTapaNoCambiaNadaYSinAlbumCaeEnElDelTema) {
    conocido("losredondos|", nullptr);
    conocido("tema|losredondos|jijiji", nullptr);
    now_playing::guardar_estado({{"modo", "rotacion"}, {"ultima_rotacion", 5}});
    now_playing::interrumpir(cfg, {"Los Redondos", "", "Jijiji"});
    EXPECT_EQ(log().back(), "    no encontre tapa para ese disco, dejo el fondo como esta");
    // The whole state is compared: a pass that changes nothing must not record the track either,
    // or the mode would wrongly claim the desktop shows it.
    EXPECT_EQ(now_playing::leer_estado(), (json{{"modo", "rotacion"}, {"ultima_rotacion", 5}}));
    EXPECT_TRUE(escritorio.llamadas_de("poner_fondo").empty());

    conocido("losredondos|unbaionparaelojoidiota", nullptr);
    conocido("tema|losredondos|vencedores", disco("Los Redondos", "Oktubre"));
    now_playing::interrumpir(cfg, {"Los Redondos", "Un Baión Para el Ojo Idiota", "Vencedores"});
    const auto l = log();
    // Third from the end, because making the file and setting it each add one entry after this
    // one.
    EXPECT_EQ(l[l.size() - 3], "    el album no existia, la cancion cae en: Oktubre");
    EXPECT_TRUE(
        fs::exists(rutas::AHORA() /
                   "Los Redondos - Oktubre - Vencedores [segoe es 0.214-0.075-0.977-0.838].jpg"));
    // Saving the new track keeps fields that belong to the rotation.
    EXPECT_EQ(now_playing::leer_estado()["ultima_rotacion"], 5);
}

// The fourth field of Actual is the picture offered by the player, used only once the catalogues
// have nothing. A refused picture costs one log entry with the reason and the address, and the
// pass then ends as if there were no cover.
TEST_F(Interrupcion, SinTapaDeLosCatalogosVaLaImagenDelReproductorYSiSeRechazaUnaLinea) {
    conocido("losredondos|", nullptr);
    conocido("tema|losredondos|jijiji", nullptr);
    // The reply has status 200 and a fair size, so only looking at the content can tell that it is
    // not a picture.
    falso.responder("/pagina.jpg", 200, std::string(9000, 'x'), {}, "GET");
    struct Caso {
        const char* que;
        std::string arte;
        const char* linea;  // the refusal, or nullptr when the picture is the cover
    };
    // The accepted picture has to come last: the refused cases check that the folder is empty and
    // that nothing has been set so far.
    const std::vector<Caso> casos = {
        {"a system file", "file:///etc/passwd", "    no uso la imagen del reproductor ("},
        {"a page in place of the picture", falso.base() + "/pagina.jpg",
         "    no uso la imagen del reproductor (no es una imagen entera"},
        {"the web", falso.base() + "/tapa.jpg", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        now_playing::interrumpir(cfg, {"Los Redondos", "", "Jijiji", c.arte});
        // The log is not cleared between cases, so entries are counted from the end.
        const auto l = log();
        if (c.linea != nullptr) {
            ASSERT_GE(l.size(), 2u);
            EXPECT_EQ(l[l.size() - 2].rfind(c.linea, 0), 0u) << l[l.size() - 2];
            EXPECT_THAT(l[l.size() - 2], ::testing::EndsWith("): " + c.arte));
            EXPECT_EQ(l.back(), "    no encontre tapa para ese disco, dejo el fondo como esta");
            EXPECT_TRUE(escritorio.llamadas_de("poner_fondo").empty());
            EXPECT_TRUE(en_ahora().empty());
        } else {
            const fs::path hecho =
                rutas::AHORA() / "Los Redondos - Jijiji [segoe es 0.214-0.075-0.977-0.838].jpg";
            EXPECT_TRUE(fs::exists(hecho));
            EXPECT_EQ(en_ahora().size(), 1u);
            EXPECT_EQ(escritorio.llamadas_de("poner_fondo").size(), 1u);
            // The source in brackets is "reproductor" here, where a catalogue's cover would show
            // the record's own source.
            EXPECT_THAT(l, ::testing::Contains("    fondo nuevo: " + hecho.filename().string() +
                                               " (reproductor)"));
        }
    }
    // A catalogue's cover comes first: the player's picture is not even asked for.
    conocido("sodastereo|signos", disco("Soda Stereo", "Signos"));
    const auto r =
        now_playing::fondo_de("Soda Stereo", "Signos", "", &cfg, falso.base() + "/pagina.jpg");
    ASSERT_TRUE(r);
    // The count includes the earlier refused case; a second request would mean the player's
    // picture was fetched although a catalogue already had the cover.
    EXPECT_EQ(falso.cuantas("/pagina.jpg"), 1u) << "only from the refused case above";
}

// An empty configuration falls back to defaults, and these show in the stamp. Since font set,
// language and area are part of the name, changing any of them leads to a new file instead of
// reusing one drawn with other settings. Values are padded, so 0.1 is written 0.100.
TEST_F(Interrupcion, ElSelloSigueAlJuegoElIdiomaYElArea) {
    conocido("sodastereo|signos", disco("Soda Stereo", "Signos"));
    const Config sin_nada = json::object();
    const auto r1 = now_playing::fondo_de("Soda Stereo", "Signos", "", &sin_nada);
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->filename(), "Soda Stereo - Signos [segoe es 0.214-0.075-0.977-0.838].jpg");
    Config otro = {{"fuentes", "titular"}, {"idioma", "en"}, {"area", {0.1, 0.2, 0.9, 0.8}}};
    const auto r2 = now_playing::fondo_de("Soda Stereo", "Signos", "", &otro);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->filename(), "Soda Stereo - Signos [titular en 0.100-0.200-0.900-0.800].jpg");
}

// The window runs with the user's locale: a decimal comma must not rename the wallpaper.
TEST_F(Interrupcion, ElSelloNoDependeDelLocale) {
    // With a decimal comma the area would read "0,214-..." and files already made under the dotted
    // name would no longer be found. The test is skipped where no such locale can be set up.
    prueba::ComaDecimal coma;
    if (!coma.activa()) GTEST_SKIP() << "no decimal-comma locale could be made";
    conocido("sodastereo|signos", disco("Soda Stereo", "Signos"));
    const Config sin_nada = json::object();
    const auto r = now_playing::fondo_de("Soda Stereo", "Signos", "", &sin_nada);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->filename(), "Soda Stereo - Signos [segoe es 0.214-0.075-0.977-0.838].jpg");
}

// The exception leaves the pass before anything is recorded. With neither file nor state behind
// it, the next pass for this track is not mistaken for one already shown and tries again.
TEST_F(Interrupcion, UnaTapaQueNoSeDecodificaLevantaSinDejarArchivo) {
    falso.responder("/rota.jpg", 200, std::string(9000, 'x'));
    json d = disco("Soda Stereo", "Signos");
    d["arte"] = falso.base() + "/rota.jpg";
    conocido("sodastereo|signos", d);
    EXPECT_ANY_THROW(now_playing::interrumpir(cfg, {"Soda Stereo", "Signos", "Sin Sobresaltos"}));
    EXPECT_TRUE(en_ahora().empty());
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

// The third argument asks for a dry run: the track is logged, and the pass stops before the cover,
// the file and the desktop.
TEST_F(Interrupcion, LaPruebaEnSecoSoloAnota) {
    conocido("sodastereo|signos", disco("Soda Stereo", "Signos"));
    now_playing::interrumpir(cfg, {"Soda Stereo", "Signos", "Signos"}, true);
    EXPECT_EQ(log().size(), 1u);
    EXPECT_TRUE(en_ahora().empty());
    EXPECT_TRUE(escritorio.llamadas.empty());
    EXPECT_TRUE(falso.peticiones().empty());
}

// ---- Names of any length in any script ------------------------------------------------------

std::string veces(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Whether byte `corte` of `texto` falls between two user-perceived characters.
bool entre_grafemas(const std::string& texto, std::size_t corte) {
    const icu::UnicodeString todo = icu::UnicodeString::fromUTF8(texto);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
    // ICU works on this text while iterating, so it must outlive the iterator; being declared
    // first, it is destroyed last.
    it->setText(todo);
    // The cut is a byte offset in UTF-8 but ICU counts UTF-16 units, so the prefix is converted
    // and its length used. A kanji is 3 bytes and 1 unit, a thumbs-up emoji 4 bytes and 2 units.
    // The cut must fall on a whole code point for the conversion to be exact.
    return it->isBoundary(icu::UnicodeString::fromUTF8(texto.substr(0, corte)).length());
}

// Canonically composed (marks in their canonical order), as a name's body is written.
std::string nfc(const std::string& s) {
    UErrorCode err = U_ZERO_ERROR;
    std::string r;
    icu::Normalizer2::getNFCInstance(err)
        ->normalize(icu::UnicodeString::fromUTF8(s), err)
        .toUTF8String(r);
    return r;
}

// The stamp for the fixture's settings, with its leading space and the extension. It takes 39
// bytes, which leaves 216 of the 255 for the body and the mark.
const std::string SELLO = " [segoe es 0.214-0.075-0.977-0.838].jpg";

// Tracks whose "artist - album - track" passes 255 bytes, in the scripts users listen in: each
// gets its wallpaper, under a name that fits, keeps the stamp and is cut between whole
// characters. `cuerpo`: the name's body as written before any cut (empty: folded Latin, checked
// apart).
TEST_F(Interrupcion, NombresLargosEnCualquierEscrituraDanSuFondo) {
    struct Caso {
        const char* escritura;
        Actual tema;
    };
    const std::vector<Caso> casos = {
        {"japonesa", {"星野源", "ドラえもん", veces("ずっとどこまでもいっしょにいこうよ", 5)}},
        {"china", {"周杰倫", "范特西", veces("我們的愛情故事說不完直到永遠", 5)}},
        {"coreana", {"방탄소년단", "화양연화", veces("우리들의아름다운청춘이야기", 6)}},
        {"tailandesa", {"คาราบาว", "เมดอินไทยแลนด์", veces("คิดถึงเธอทุกวันที่ฝนตก", 4)}},
        {"devanagari", {"लता मंगेशकर", "सदाबहार", veces("क्षत्रिय स्त्री ", 8)}},
        {"bengali", {"রবীন্দ্রনাথ", "গীতবিতান", veces("আমার সোনার বাংলা ", 6)}},
        {"tamil", {"இளையராஜா", "பாடல்கள்", veces("என் இனிய பொன் நிலாவே ", 5)}},
        {"arabe", {"فيروز", "أغاني", veces("سَأَلُونِي النَّاسُ عَنَّكْ ", 6)}},
        {"hebrea", {"הדג נחש", "לְבַד", veces("שִׁיר לְשָׁלוֹם ", 8)}},
        {"emoji",
         {"Sade", "\U0001F1E6\U0001F1F7",
          veces("\U0001F1E6\U0001F1F7\U0001F44D\U0001F3FD"
                "\U0001F468\u200D\U0001F469\u200D\U0001F467",
                8)}},
        {"cirilica", {"Кино", "Группа крови", veces("Звезда по имени Солнце ", 8)}},
        {"griega", {"Χαρουλα Αλεξιου", "Τα Τσιλικα", veces("Τα σαββατοβραδα ", 12)}},
        {"vietnamita", {"Mỹ Tâm", "Tâm", veces("Ước gì được ở bên nhau mãi mãi ", 8)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.escritura);
        const Actual& t = c.tema;
        // Guards the table itself: a case short enough to fit would not exercise the cut. In the
        // Japanese one the track alone is 17 characters of 3 bytes, five times over, 255 bytes.
        ASSERT_GT((t.artista + " - " + t.album + " - " + t.tema).size() + SELLO.size(), 255u);
        // The key is folded by the program's own function so that the record is found for scripts
        // where the folded form is hard to write by hand.
        conocido(texto::forma(t.artista) + "|" + texto::forma(t.album), disco(t.artista, t.album));
        fs::remove(rutas::ESTADO());
        now_playing::interrumpir(cfg, t);
        ASSERT_FALSE(escritorio.fondo_entero.empty()) << log().back();
        const fs::path fondo = escritorio.fondo_entero;
        ASSERT_TRUE(fs::is_regular_file(fondo));
        EXPECT_EQ(imagen::leer(fondo).ancho, 2560);
        const std::string nombre = archivos::texto_de(fondo.filename());
        // Counted in bytes, not characters, because common file systems limit a name to 255 bytes.
        EXPECT_LE(nombre.size(), 255u);
        ASSERT_GT(nombre.size(), SELLO.size());
        EXPECT_EQ(nombre.substr(nombre.size() - SELLO.size()), SELLO);
        // A shortened name carries a '~' between its body and the stamp. No track in the table
        // contains that character, so the last one found is the mark.
        const std::size_t marca = nombre.rfind('~');
        ASSERT_NE(marca, std::string::npos) << nombre;
        const std::string cuerpo = nombre.substr(0, marca);
        // Vietnamese is written in Latin letters, so its accents are folded and the body cannot be
        // compared with the original. The đ stays, as it has no decomposition into d plus a mark.
        if (std::string(c.escritura) == "vietnamita") {
            EXPECT_EQ(cuerpo.rfind("My Tam - Tam - Uoc gi \u0111uoc o ben nhau mai mai Uoc", 0),
                      0u);
        } else {
            const std::string entero = nfc(t.artista + " - " + t.album + " - " + t.tema);
            // The body must be an exact beginning of the composed name: shortened, with nothing
            // replaced or dropped along the way.
            EXPECT_EQ(entero.compare(0, cuerpo.size(), cuerpo), 0) << cuerpo;
            EXPECT_TRUE(entre_grafemas(entero, cuerpo.size())) << cuerpo;
        }
        // The next pass for the same track finds the file.
        const std::size_t antes = en_ahora().size();
        // With the state gone, the pass can only find the earlier file by working out the same
        // name again, so shortening has to give the same result each time.
        fs::remove(rutas::ESTADO());
        now_playing::interrumpir(cfg, t);
        EXPECT_EQ(en_ahora().size(), antes);
        EXPECT_EQ(escritorio.fondo_entero, fondo);
    }
    EXPECT_EQ(en_ahora().size(), casos.size());
}

// Two tracks of one album whose names differ only past the cut get two wallpapers.
TEST_F(Interrupcion, DosTemasCortadosIgualNoCompartenFondo) {
    // Four characters of 3 bytes, 25 times, make 300 bytes: the album alone passes the limit and
    // the track is cut off entirely. Only the part after the '~' can tell the two names apart.
    const std::string album = veces("東京事変", 25);
    conocido(texto::forma("椎名林檎") + "|" + texto::forma(album), disco("椎名林檎", album));
    now_playing::interrumpir(cfg, {"椎名林檎", album, "閃光少女"});
    // A copy, since the next pass overwrites the desktop's value.
    const fs::path primero = escritorio.fondo_entero;
    now_playing::interrumpir(cfg, {"椎名林檎", album, "能動的三分間"});
    ASSERT_FALSE(primero.empty());
    EXPECT_NE(primero, escritorio.fondo_entero);
    EXPECT_EQ(en_ahora().size(), 2u);
}

// A wallpaper an older version made (voiced marks stripped, Hangul decomposed, Thai tones
// dropped) is found and set again: nothing is downloaded or composed. One whose name that version
// had cut is not taken: it could be another track's.
TEST_F(Interrupcion, LosNombresDeAntesSeSiguenEncontrando) {
    const std::vector<Actual> temas = {
        {"星野リズム", "でんき", "ばらばら"},
        {"방탄소년단", "화양연화", "봄날"},
        {"คาราบาว", "ที่นี่", "เมด"},
    };
    fs::create_directories(rutas::AHORA());
    for (const Actual& t : temas) {
        SCOPED_TRACE(t.artista);
        conocido(texto::forma(t.artista) + "|" + texto::forma(t.album), disco(t.artista, t.album));
        const std::string previo = generar_fondos::nombre_archivo_previo(
            t.artista, t.album + " - " + t.tema + " [segoe es 0.214-0.075-0.977-0.838]");
        ASSERT_FALSE(previo.empty());
        // If both naming schemes agreed, the ordinary lookup would find the file and the test
        // would prove nothing about the earlier names. Note that the earlier scheme takes the
        // stamp inside the title, while the current one receives it separately.
        ASSERT_NE(previo, generar_fondos::nombre_archivo(t.artista, t.album + " - " + t.tema,
                                                         "segoe es 0.214-0.075-0.977-0.838"));
        const fs::path viejo = rutas::AHORA() / fs::u8path(previo);
        prueba::escribir(viejo, jpeg_de_prueba());
        fs::remove(rutas::ESTADO());
        const std::size_t pedidos = falso.peticiones().size();
        now_playing::interrumpir(cfg, t);
        EXPECT_EQ(escritorio.fondo_entero, fs::absolute(viejo));
        // Not even the cover is requested, so the picture was reused as it stood.
        EXPECT_EQ(falso.peticiones().size(), pedidos);
    }
    EXPECT_EQ(en_ahora().size(), temas.size());

    const std::string largo = veces("Lift Your Skinny Fists Like Antennas ", 3);
    conocido("godspeedyoublackemperor|" + texto::forma(largo),
             disco("Godspeed You! Black Emperor", largo));
    const std::string cortado = std::string("Godspeed You! Black Emperor - ") + largo;
    // The full text is 30 + 111 = 141 bytes, so cutting at 120 loses the end of the album, and the
    // name holds neither track nor stamp. Nothing in it says which track it was made for.
    prueba::escribir(rutas::AHORA() / (cortado.substr(0, 120) + ".jpg"), jpeg_de_prueba());
    now_playing::interrumpir(cfg, {"Godspeed You! Black Emperor", largo, "Storm"});
    EXPECT_NE(escritorio.fondo_entero.filename().string(), cortado.substr(0, 120) + ".jpg");
    // The three earlier files, the cut one left untouched, and the new one made for this track.
    EXPECT_EQ(en_ahora().size(), temas.size() + 2);
}

// ---- Pruning -------------------------------------------------------------------------------

class Poda : public Interrupcion {
  protected:
    // A sparse file of that many MB, `edad` seconds old.
    fs::path archivo(const std::string& nombre, double mb, int edad) {
        const fs::path p = rutas::AHORA() / nombre;
        std::ofstream(p).close();
        // Extending the file this way sets its size without writing the contents, so tests can add
        // up to hundreds of MB cheaply.
        fs::resize_file(p, static_cast<std::uintmax_t>(mb * 1024 * 1024));
        // Done last, because creating and resizing the file both update its modification time.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(edad));
        return p;
    }
};

// The pictures add up to 26 × 20 + 3 = 523 MB against a limit of 500. From the newest back, 3 + 24
// × 20 = 483 fits and one more would make 503, so viejo24 and viejo25 go. The 50 MB .png is
// neither counted nor deleted.
TEST_F(Poda, QuedaDentroDelLimiteSinBorrarElNuevo) {
    for (int i = 0; i < 26; ++i) archivo("viejo" + std::to_string(i) + ".jpg", 20, 1000 + i);
    const fs::path nuevo = archivo("nuevo.jpg", 3, 0);
    archivo("otra_cosa.png", 50, 5000);
    now_playing::podar(rutas::AHORA(), 500, nuevo);
    std::uintmax_t total = 0;
    for (const auto& p : en_ahora())
        if (p.extension() == ".jpg") total += fs::file_size(p);
    EXPECT_LE(total, 500u * 1024 * 1024);
    EXPECT_TRUE(fs::exists(nuevo));
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "otra_cosa.png"));
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "viejo0.jpg"));    // newest old ones stay
    EXPECT_FALSE(fs::exists(rutas::AHORA() / "viejo25.jpg"));  // oldest go
    EXPECT_EQ(log(), std::vector<std::string>{
                         "    poda: borre 2 fondos viejos, la carpeta queda en 483 MB"});
}

// With a limit of 10, going from newest to oldest: a.jpg makes 8; grande.jpg would make 13, so it
// goes and is not counted; chico.jpg makes 9 and stays; the spared file brings the total to 21.
// Its upper-case extension counts as a picture too.
TEST_F(Poda, UnoGrandePuedeIrseMientrasQuedaUnoChicoMasViejo) {
    archivo("a.jpg", 8, 10);
    const fs::path salvo = archivo("salvo.JPG", 12, 50);  // spared although it does not fit
    archivo("grande.jpg", 5, 20);
    archivo("chico.jpg", 1, 30);
    now_playing::podar(rutas::AHORA(), 10, salvo);
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "a.jpg"));
    EXPECT_FALSE(fs::exists(rutas::AHORA() / "grande.jpg"));
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "chico.jpg"));
    EXPECT_TRUE(fs::exists(salvo));
    EXPECT_EQ(log(), std::vector<std::string>{
                         "    poda: borre 1 fondos viejos, la carpeta queda en 21 MB"});
}

// The log gets an entry only when something was deleted, and a folder that does not exist is
// treated as having nothing to prune.
TEST_F(Poda, SinNadaQueBorrarNoAnotaYUnaCarpetaQueNoExisteNoFalla) {
    archivo("a.jpg", 1, 10);
    now_playing::podar(rutas::AHORA(), 500);
    now_playing::podar(rutas::AHORA() / "no_existe", 500);
    EXPECT_TRUE(log().empty());
}

// A pass killed while writing a wallpaper leaves its private temporary (up to 1.6 MB) beside
// the pictures: pruning takes ours once older than a pass may live, and nothing else.
TEST_F(Poda, LosTemporalesViejosDeUnaPasadaMuertaSeVan) {
    // Ours are named after the picture plus two numbers, eight hexadecimal digits and ".tmp". All
    // four files total 4 MB, far below the limit, so age and name alone decide: 11 minutes is too
    // old, one minute is not.
    const fs::path muerto = archivo("Tema - Disco.jpg.4242.0.0badc0de.tmp", 1, 11 * 60);
    const fs::path en_curso = archivo("Otro.jpg.4243.3.12345678.tmp", 1, 60);
    const fs::path ajeno = archivo("notas.tmp", 1, 100000);
    // Matches the pattern except for the final X, which is not a hexadecimal digit; great age
    // alone must not be enough to delete it.
    const fs::path casi = archivo("x.jpg.12.1.0badc0dX.tmp", 1, 100000);
    now_playing::podar(rutas::AHORA(), 500);
    EXPECT_FALSE(fs::exists(muerto));
    EXPECT_TRUE(fs::exists(en_curso)) << "a pass may still be writing it";
    EXPECT_TRUE(fs::exists(ajeno)) << "not a temporary of ours";
    EXPECT_TRUE(fs::exists(casi)) << "not a temporary of ours";
}

}  // namespace
