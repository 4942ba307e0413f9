// Every reader of a Last.fm or Deezer reply fed truncated and mutated real recordings: it never
// crashes, and a failure is either the error the operation names or a plain result. (top_bandas
// reads rows exactly like top_bandas_texto; its photo look-ups are fuzzed through foto_de_banda.)
#include <gtest/gtest.h>

#include <random>

#include "listening/lastfm_prueba.hpp"
#include "support/reloj_falso.hpp"

using lastfm_datos::Json;

namespace {

// Truncations at several points, and random byte flips, of one body.
std::vector<std::string> variantes(const std::string& cuerpo, std::mt19937& azar, bool formas) {
    // The body needs at least two bytes: size() - 2 would wrap around on a shorter one, and the
    // flips below take a remainder by size(). Five cuts and six mutations give eleven variants, to
    // which the fixed shapes add ten.
    std::vector<std::string> v;
    for (size_t corte :
         {size_t{0}, size_t{1}, cuerpo.size() / 3, cuerpo.size() / 2, cuerpo.size() - 2})
        v.push_back(cuerpo.substr(0, corte));
    // Mostly characters with a meaning in JSON, so that a flip tends to break or reshape the
    // structure and not just a letter. The array has no terminating nul, so sizeof is exactly the
    // number of choices.
    const char sustitutos[] = {'"', '{', '}', '[', ']', ':', ',', '0', 'a', '\\', ' '};
    for (int i = 0; i < 6; ++i) {
        std::string m = cuerpo;
        // Positions may repeat, so a copy differs in at most three bytes and may even stay valid
        // JSON with another value.
        for (int k = 0; k < 3; ++k) m[azar() % m.size()] = sustitutos[azar() % sizeof(sustitutos)];
        v.push_back(m);
    }
    // Well-formed JSON of the wrong shapes, once.
    if (!formas) return v;
    // These parse correctly and so get past the JSON check, reaching the code that expects an
    // object, a list, a text or a number at a given place.
    for (const char* forma :
         {"[]", "null", "5", R"({"topalbums":"x"})", R"({"topalbums":{"album":[1,"a",null]}})",
          R"({"topartists":{"artist":[{"name":5,"playcount":{}}]}})",
          R"({"recenttracks":{"track":[{"date":"x"},{"date":{"uts":[]}}]}})",
          R"({"toptags":{"tag":[{"name":null,"count":"5"}]}})",
          R"({"data":[{"name":null},{"name":"Korn","nb_fan":"x","id":null}]})",
          R"({"weeklychartlist":{"chart":[{"from":"a"}]}})"})
        v.push_back(forma);
    return v;
}

}  // namespace

class Fuzz : public prueba::ConLastfm {};

TEST_F(Fuzz, ReadersNeverCrash) {
    // The fixed seed yields the same mutations on every run, so a failure can be repeated.
    std::mt19937 azar(20240601);
    const std::vector<std::string> archivos = {
        "lastfm/user.gettopalbums.json",         "lastfm/user.gettopartists.json",
        "lastfm/user.gettoptracks.json",         "lastfm/artist.gettoptags.json",
        "lastfm/user.getrecenttracks.json",      "lastfm/user.getweeklychartlist.json",
        "lastfm/user.getweeklyartistchart.json", "deezer/search_artist.json",
        "lastfm/artist.gettopalbums.json"};
    prueba::RelojFalso reloj;  // the retry pauses cost nothing
    // Sets the resolver's answer for Korn beforehand, since foto_de_banda falls back on it when
    // the search gives no picture.
    resuelto("Korn", "");
    int casos = 0;
    for (const auto& archivo : archivos) {
        // The fixed shapes do not depend on the recording, so they are added for the first one
        // only.
        for (const auto& cuerpo :
             variantes(prueba::fixture(archivo), azar, archivo == archivos[0])) {
            // The same body answers every route, so each reader also meets replies that were
            // recorded for another one.
            falso.responder("/2.0/", 200, cuerpo);
            falso.responder("/search/artist", 200, cuerpo);
            falso.responder("/artist/27/albums", 200, cuerpo);
            // Without removing the caches, a result stored in one round would be served in the
            // next and the new body would never be read.
            std::filesystem::remove(rutas::de_datos("tops_lastfm.json"));
            std::filesystem::remove(rutas::de_datos("fotos_artista.json"));
            std::filesystem::remove(rutas::de_datos("tags_artista.json"));
            // Only runtime_error is accepted. The JSON library's own type and range errors do not
            // derive from it, so one that escapes a reader fails the test.
            auto intento = [&](auto&& f) {
                try {
                    f();
                } catch (const std::runtime_error&) {
                    // the failure the operation names (HTTP, not JSON, Last.fm error, a number)
                }
            };
            intento([&] { lastfm_datos::top_discos(cfg, "7day", 4); });
            intento([&] { lastfm_datos::top_bandas_texto(cfg, "7day", 4); });
            intento([&] { lastfm_datos::top_tema(cfg, "7day"); });
            intento([&] { lastfm_datos::top_estilos(cfg, "7day", 10); });
            intento([&] { lastfm_datos::tags_de(cfg, "X"); });
            intento([&] { lastfm_datos::foto_de_banda("Korn", &cfg); });
            intento([&] { lastfm_datos::primera_escucha(cfg, "Bing Crosby"); });
            intento([&] { lastfm_datos::artista_nuevo(cfg); });
            intento([&] { lastfm_datos::disco_nuevo(cfg); });
            intento([&] { lastfm_datos::horarios(cfg); });
            ++casos;
        }
    }
    // Nine recordings by eleven variants plus the ten shapes make 109; the check notices a loop
    // that silently ran over little or nothing.
    EXPECT_GT(casos, 100);
}

TEST_F(Fuzz, DamagedCacheFilesAreRecomputed) {
    // Valid, empty replies: once the damaged entry is set aside the recomputation succeeds, so an
    // exception below can only come from reading the cache.
    lastfm("user.gettopalbums", R"({"topalbums":{"album":[]}})");
    lastfm("user.getrecenttracks", R"({"recenttracks":{"track":[]}})");
    // A moment far in the future, so the age comes out negative, below the six-hour limit, and the
    // entries count as fresh; a stale entry would be skipped without looking at its damaged data.
    const double t = 1e12;
    for (const char* datos : {R"("x")", R"([1, "a"])", R"({"franjas":"x"})", "[{}]"}) {
        // The first key must match the arguments of the top_discos call below, period and count
        // included, or the damaged entry would not be found.
        lastfm_datos::_escribir(
            rutas::de_datos("tops_lastfm.json"),
            Json{{"discos|7day|4", {{"cuando", t}, {"datos", Json::parse(datos)}}},
                 {"horarios", {{"cuando", t}, {"datos", Json::parse(datos)}}}});
        EXPECT_NO_THROW(lastfm_datos::top_discos(cfg, "7day", 4)) << datos;
        EXPECT_NO_THROW(lastfm_datos::horarios(cfg)) << datos;
    }
}
