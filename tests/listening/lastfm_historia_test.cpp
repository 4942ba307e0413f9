// New artist and album of the year (binary search over weekly charts) and the listening clock.
#include <gmock/gmock.h>

#include <atomic>
#include <ctime>
#include <set>

#include "listening/lastfm_prueba.hpp"
#include "support/reloj_falso.hpp"

using lastfm_datos::Json;
using prueba::Contestacion;
using prueba::Peticion;

namespace {

// Checks two reports drawn from listening history against a fake Last.fm: which artist or album
// was first heard within the past year, and how plays spread over the hours of the day. One
// fixture builds a year of consecutive weekly charts in which a name shows from a chosen week on,
// so the date the search must find is known beforehand and the weeks it visits can be counted. The
// other serves pages of recent plays. Results are also read back from the stored tops file, since
// whether a stored result is served again differs between the reports.
constexpr long long SEMANA = 604800;

// Seconds since the epoch of a local date and time.
long long local(int anio, int mes, int dia, int hora, int minuto) {
    std::tm tm{};
    tm.tm_year = anio - 1900;
    tm.tm_mon = mes - 1;
    tm.tm_mday = dia;
    tm.tm_hour = hora;
    tm.tm_min = minuto;
    // A negative value lets mktime decide whether summer time applies on that date; a fixed 0
    // would shift summer dates by an hour where it does.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

}  // namespace

// Dates are relative to one reading of the clock, taken when the fixture is built, so the expected
// week starts stay fixed while a test runs.
class Historia : public prueba::ConLastfm {
  protected:
    long long ahora = std::time(nullptr);
    // 52 weeks, the first starting `adelanto` seconds after now - one year, plus three older
    // weeks that lie wholly before the year.
    long long inicio(int i) const { return ahora - lastfm_datos::UN_ANIO + adelanto + i * SEMANA; }
    // The hour of margin keeps week 0 clearly on one side of the year's edge even if seconds pass
    // during the test. Change it before calling semanas(), which writes the dates into the reply
    // at once, while the chart handler works them out at each request.
    long long adelanto = 3600;

    void semanas() {
        Json charts = Json::array();
        for (int i = -3; i < 52; ++i) {
            // The older weeks start 5, 4 and 3 weeks before the year's edge, so the last of them
            // ends two weeks short of it, whatever the value of adelanto.
            long long desde = i < 0 ? ahora - lastfm_datos::UN_ANIO - (2 - i) * SEMANA : inicio(i);
            charts.push_back(Json{{"#text", ""},
                                  {"from", std::to_string(desde)},
                                  {"to", std::to_string(desde + SEMANA)}});
        }
        lastfm("user.getweeklychartlist", Json{{"weeklychartlist", {{"chart", charts}}}}.dump());
    }

    // The weekly artist chart shows each artist from its first week on (index into inicio).
    void grafico_artistas(std::map<std::string, int> desde_semana) {
        // The map is captured by value because the handler outlives this call.
        falso.en(
            "/2.0/",
            [this, desde_semana](const Peticion& p) {
                long long from = std::stoll(p.param("from"));
                Json filas = Json::array();
                // The blanks around the name make a match depend on trimming. A name that has
                // started shows in all later weeks too, which is what a binary search needs to be
                // valid.
                for (const auto& [nombre, i] : desde_semana)
                    if (from >= inicio(i)) filas.push_back(Json{{"name", " " + nombre + " "}});
                return Contestacion(200, Json{{"weeklyartistchart", {{"artist", filas}}}}.dump());
            },
            {{"method", "user.getweeklyartistchart"}});
    }
};

// With bounds 0 and 51 the search for week 30 visits 25 (absent), 38 and 31 (present), 28 and 29
// (absent), then 30: six charts, the most that 52 weeks can need.
TEST_F(Historia, BinarySearchOverFiftyTwoWeeksMakesSixRequests) {
    semanas();
    grafico_artistas({{"Nuevo", 30}});
    // The list holds 55 weeks; the three older ones must be left out.
    EXPECT_EQ(lastfm_datos::_semanas(cfg, ahora).size(), 52u);
    EXPECT_EQ(lastfm_datos::primera_escucha(cfg, "NUEVO"), inicio(30));
    EXPECT_EQ(pedidos("user.getweeklyartistchart"), 6u);
    auto ps = falso.peticiones();
    auto semana = std::find_if(ps.begin(), ps.end(), [](const Peticion& p) {
        return p.param("method") == "user.getweeklyartistchart";
    });
    // The first chart asked for is the middle week, (0 + 51) / 2 = 25, and its end is sent as well
    // as its start.
    EXPECT_THAT(semana->consulta,
                testing::Contains(testing::Pair("to", std::to_string(inicio(25) + SEMANA))));
    // A name absent from the charts drives the search to the last week, and finding nothing there
    // gives no date rather than week 51.
    EXPECT_EQ(lastfm_datos::primera_escucha(cfg, "Nadie"), std::nullopt);
}

TEST_F(Historia, AlbumMatchesTitleAndArtistAndFailedWeeksDoNotShow) {
    semanas();
    falso.en("/2.0/",
             [this](const Peticion& p) {
                 long long from = std::stoll(p.param("from"));
                 // The album shows from week 10, but this failure sends the search to the upper
                 // half: 38, 31, 28 and 26 all show it, so 26 is the answer and the error does not
                 // reach the caller.
                 if (from == inicio(25)) return Contestacion(500, "caido");
                 Json filas = Json::array();
                 // This row has the right title under another artist and is in each week served;
                 // matching on the title alone would give a date that is too early.
                 filas.push_back(Json{{"name", "Either/Or"}, {"artist", {{"#text", "Otro"}}}});
                 if (from >= inicio(10))
                     filas.push_back(
                         Json{{"name", "either/or"}, {"artist", {{"#text", "Elliott Smith"}}}});
                 return Contestacion(200, Json{{"weeklyalbumchart", {{"album", filas}}}}.dump());
             },
             {{"method", "user.getweeklyalbumchart"}});
    // The failed middle week (25) counts as not showing, so the search settles later on.
    EXPECT_EQ(lastfm_datos::primera_escucha(cfg, "elliott smith", std::string("Either/Or")),
              inicio(26));
}

// Names in the charts and in the top lists differ in case beyond ASCII: the comparison folds
// case fully. The album chart is Last.fm's own reply; an empty week is its empty reply.
TEST_F(Historia, ChartNamesMatchWhateverTheirCase) {
    semanas();
    falso.en("/2.0/",
             [this](const Peticion& p) {
                 return Contestacion(
                     200, prueba::fixture(std::stoll(p.param("from")) >= inicio(40)
                                              ? "lastfm/user.getweeklyalbumchart.json"
                                              : "lastfm/user.getweeklyalbumchart_empty.json"));
             },
             {{"method", "user.getweeklyalbumchart"}});
    EXPECT_EQ(lastfm_datos::primera_escucha(cfg, "ELLIOTT SMITH", std::string(" EITHER/OR")),
              inicio(40));
    EXPECT_EQ(lastfm_datos::primera_escucha(cfg, "Clairo", std::string("El Camino")), std::nullopt);

    // Plain ASCII too, with the control blanks that trimming drops and an inner tab it keeps.
    grafico_artistas({{"éxito", 12}, {"Straße", 33}, {"ǅemal", 7}, {"\vMiXeD\tCase\x1c", 20}});
    // Full folding turns ß into ss, so STRASSE matches, and brings the titlecase and uppercase
    // forms of the ǆ letter together, which a byte-wise lowercase would not do.
    for (const auto& [nombre, semana] : {std::pair<const char*, int>{"ÉXITO", 12},
                                         {"STRASSE", 33},
                                         {"ǄEMAL", 7},
                                         {"\x1f mixed\tcASE\r\n", 20}})
        EXPECT_EQ(lastfm_datos::primera_escucha(cfg, nombre), inicio(semana)) << nombre;
}

// Nuevo has 100 of its 104 plays in the year, about 96 percent, and passes. Viejo has 100 of 110,
// about 91 percent, and fails although it leads the year's list.
TEST_F(Historia, ArtistaNuevoByTheNinetyFivePercentRule) {
    semanas();
    grafico_artistas({{"Nuevo", 30}, {"Viejo", 0}, {"Borde", 5}});
    lastfm(
        "user.gettopartists",
        prueba::top_artistas({{"Viejo", "100"}, {"Borde", "80"}, {"Nuevo", "100"}, {"Cero", "0"}}),
        {{"period", "12month"}});
    lastfm("user.gettopartists",
           prueba::top_artistas({{"Viejo", "110"}, {"Nuevo", "104"}, {"Cero", "0"}}),
           {{"period", "overall"}});
    lastfm_datos::_escribir(rutas::de_datos("fotos_artista.json"),
                            Json{{"Nuevo", "https://f/n.jpg"}});

    auto item = lastfm_datos::artista_nuevo(cfg);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (lastfm_datos::ItemNuevo{"Nuevo", "", 100, inicio(30), "https://f/n.jpg"}));
    // The two top lists are asked for before any weekly chart, with different limits.
    EXPECT_EQ(falso.peticiones().at(0).param("limit"), "200");
    EXPECT_EQ(falso.peticiones().at(1).param("limit"), "1000");
    EXPECT_FALSE(tops()["artista_nuevo"]["datos"].contains("album"));
    // The second call is answered from the stored item, so the count stays at the two list
    // requests of the first.
    EXPECT_EQ(lastfm_datos::artista_nuevo(cfg), item);
    EXPECT_EQ(pedidos("user.gettopartists"), 2u);
}

// Siempre has more plays and a photo, so only its date can rule it out: week 0 starts an hour
// before the year does. The search then moves on to Reciente.
TEST_F(Historia, HeardJustBeforeTheYearIsNotNewAndTheNextCandidateIsTried) {
    adelanto = -3600;  // the first week starts before now - 366 days but ends within the year
    semanas();
    grafico_artistas({{"Siempre", 0}, {"Reciente", 40}});
    lastfm("user.gettopartists", prueba::top_artistas({{"Siempre", "300"}, {"Reciente", "50"}}),
           {{"period", "12month"}});
    // An artist without a row in the overall list is still a candidate.
    lastfm("user.gettopartists", prueba::top_artistas({}), {{"period", "overall"}});
    lastfm_datos::_escribir(rutas::de_datos("fotos_artista.json"),
                            Json{{"Reciente", "https://f/r.jpg"}, {"Siempre", "https://f/s.jpg"}});
    auto item = lastfm_datos::artista_nuevo(cfg);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->artista, "Reciente");
    EXPECT_EQ(item->desde, inicio(40));
}

// A is dated within the year but its photo is stored as null. The result is then empty; B is not
// tried in its place although it has a photo.
TEST_F(Historia, NewArtistWithoutPhotoGivesNothingAndNullIsNotServed) {
    semanas();
    grafico_artistas({{"A", 30}, {"B", 31}});
    lastfm("user.gettopartists", prueba::top_artistas({{"A", "9"}, {"B", "8"}}),
           {{"period", "12month"}});
    lastfm("user.gettopartists", prueba::top_artistas({}), {{"period", "overall"}});
    lastfm_datos::_escribir(rutas::de_datos("fotos_artista.json"),
                            Json{{"A", nullptr}, {"B", "https://f/b.jpg"}});
    EXPECT_EQ(lastfm_datos::artista_nuevo(cfg), std::nullopt);
    EXPECT_TRUE(tops()["artista_nuevo"]["datos"].is_null());
    // The null is stored, yet this call asks for both lists again: two requests per run, four in
    // all.
    lastfm_datos::artista_nuevo(cfg);
    EXPECT_EQ(pedidos("user.gettopartists"), 4u);
}

TEST_F(Historia, AtMostFiveCandidatesAreDated) {
    adelanto = -3600;  // every artist but f was heard before the year
    semanas();
    grafico_artistas({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 50}});
    lastfm("user.gettopartists",
           prueba::top_artistas(
               {{"a", "9"}, {"b", "9"}, {"c", "9"}, {"d", "9"}, {"e", "9"}, {"f", "8"}}),
           {{"period", "12month"}});
    lastfm("user.gettopartists", prueba::top_artistas({}), {{"period", "overall"}});
    // f first shows in week 50 and would qualify, but it is sixth by plays. Dating it would also
    // add weeks 38, 45, 48, 50 and 49 to the five that the others share, well over the limit
    // checked below.
    EXPECT_EQ(lastfm_datos::artista_nuevo(cfg), std::nullopt);
    EXPECT_EQ(pedidos("user.getweeklychartlist"), 1u);
    // An upper bound: the two top lists, then for each of five candidates one week list and at
    // most six charts.
    EXPECT_LE(falso.cuantas(), 2u + 5 * 7);
    // The five searches visit the same weeks: the charts of one search.
    EXPECT_LE(pedidos("user.getweeklyartistchart"), 6u);
}

// Candidates dated one after the other share most weeks of their searches: within one run each
// week's chart (and the week list) is asked for once, and each candidate is still dated by its
// own search, as a lone search dates it.
TEST_F(Historia, EachWeekIsAskedForOnceWhateverTheCandidates) {
    adelanto = -3600;  // weeks from 0 on are before the year
    semanas();
    const std::map<std::string, int> desde = {{"a", 0}, {"b", 3}, {"c", 0}, {"d", 40}};
    grafico_artistas(desde);
    // Plays fall from a to d, which fixes the order of dating: a is ruled out, b wins, and the
    // photo stored for d plays no part.
    lastfm("user.gettopartists",
           prueba::top_artistas({{"a", "9"}, {"b", "8"}, {"c", "7"}, {"d", "6"}}),
           {{"period", "12month"}});
    lastfm("user.gettopartists", prueba::top_artistas({}), {{"period", "overall"}});
    lastfm_datos::_escribir(rutas::de_datos("fotos_artista.json"),
                            Json{{"b", "https://f/b.jpg"}, {"d", "https://f/d.jpg"}});

    // b first shows in week 3, which starts after now - one year: b is the year's new artist.
    auto item = lastfm_datos::artista_nuevo(cfg);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->artista, "b");
    EXPECT_EQ(item->desde, inicio(3));
    EXPECT_EQ(pedidos("user.getweeklychartlist"), 1u);
    std::set<std::string> semanas_pedidas;
    for (const Peticion& p : falso.peticiones()) {
        if (p.param("method") != "user.getweeklyartistchart") continue;
        // insert reports false in second when the week is already in the set, so a repeated
        // request fails here with its date.
        EXPECT_TRUE(semanas_pedidas.insert(p.param("from")).second)
            << "week " << p.param("from") << " asked for twice";
    }
    // a's search visits weeks 25, 12, 5, 2 and 0; b's adds week 3 only.
    EXPECT_EQ(semanas_pedidas.size(), 6u);

    // These lone searches come after the counting because they may make requests of their own.
    for (const auto& [nombre, semana] : desde)
        EXPECT_EQ(lastfm_datos::primera_escucha(cfg, nombre), inicio(semana)) << nombre;
}

// The album is in every week's chart, so the search goes down to week 0, which here starts an hour
// inside the year and therefore counts as new.
TEST_F(Historia, DiscoNuevoNeedsACover) {
    semanas();
    falso.en(
        "/2.0/",
        [](const Peticion&) {
            // The album is a bare object instead of a list, and must be read as a single row.
            return Contestacion(
                200,
                R"({"weeklyalbumchart":{"album":{"name":"Disco","artist":{"#text":"Banda"}}}})");
        },
        {{"method", "user.getweeklyalbumchart"}});
    const std::string fila =
        R"({"name":"Disco","playcount":"40","artist":{"name":"Banda"},"image":IMG})";
    // Puts an image list where the IMG mark stands, so the two replies differ in the cover alone.
    auto con = [&](const std::string& img) {
        std::string f = fila;
        f.replace(f.find("IMG"), 3, img);
        return R"({"topalbums":{"album":[)" + f + "]}}";
    };
    lastfm("user.gettopalbums", con(R"([{"#text":"https://h/i/u/300x300/d.jpg"}])"),
           {{"period", "12month"}});
    lastfm("user.gettopalbums", R"({"topalbums":{"album":[]}})", {{"period", "overall"}});
    auto item = lastfm_datos::disco_nuevo(cfg);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (lastfm_datos::ItemNuevo{"Banda", "Disco", 40, inicio(0),
                                              "https://h/i/u/770x0/d.jpg"}));
    EXPECT_EQ(falso.peticiones().at(1).param("limit"), "400");

    // Without this the item stored by the first call could be served and the reply without a cover
    // would go unread.
    std::filesystem::remove(rutas::de_datos("tops_lastfm.json"));
    lastfm("user.gettopalbums", con(R"([{"#text":""}])"), {{"period", "12month"}});
    EXPECT_EQ(lastfm_datos::disco_nuevo(cfg), std::nullopt);
}

// Unlike a failed weekly chart, which counts as a week without the name, a failed top list raises
// the error and leaves nothing stored.
TEST_F(Historia, FailuresOfTheListsReachTheCaller) {
    falso.responder("/2.0/", 500, "x", {{"method", "user.gettopartists"}});
    EXPECT_THROW(lastfm_datos::artista_nuevo(cfg), http::ErrorHttp);
    EXPECT_FALSE(tops().contains("artista_nuevo"));
}

// Fixture for the listening clock; plays are given as epoch seconds and grouped by page number.
class Reloj : public prueba::ConLastfm {
  protected:
    // Serves recent-tracks pages: page -> (plays, whether a now-playing row comes on top).
    void paginas(std::map<int, std::vector<long long>> por_pagina, bool sonando_en_1 = false) {
        falso.en("/2.0/",
                 [por_pagina, sonando_en_1](const Peticion& p) {
                     int pagina = std::stoi(p.param("page"));
                     Json filas = Json::array();
                     // A now-playing row carries no date, so it has no hour to be counted under.
                     if (pagina == 1 && sonando_en_1)
                         filas.push_back(Json{{"name", "x"}, {"@attr", {{"nowplaying", "true"}}}});
                     // A page missing from the map is answered with an empty list, not an error.
                     auto it = por_pagina.find(pagina);
                     if (it != por_pagina.end())
                         for (long long t : it->second)
                             filas.push_back(
                                 Json{{"name", "x"}, {"date", {{"uts", std::to_string(t)}}}});
                     return Contestacion(200, Json{{"recenttracks", {{"track", filas}}}}.dump());
                 },
                 {{"method", "user.getrecenttracks"}});
    }
};

// Of 8 plays, 1 is 12.5 percent and becomes 12, while 3 is 37.5 and becomes 38: both halves go to
// the even neighbour. Rounding halves up would give 13.
TEST(Histograma, PercentagesRoundHalvesToEven) {
    std::vector<long long> c(24, 0);
    c[5] = 1;
    c[7] = 3;
    c[9] = 4;
    auto h = lastfm_datos::_histograma(c, 10);
    EXPECT_EQ(h.total, 8);
    EXPECT_EQ(h.franjas[5].porcentaje, 12);
    EXPECT_EQ(h.franjas[7].porcentaje, 38);
    EXPECT_EQ(h.franjas[9].porcentaje, 50);
    EXPECT_EQ(h.franjas[23].hora, 23);
    // With no plays there are still 24 slots, at 0 percent, so the total must not be used as a
    // divisor when it is zero.
    auto vacio = lastfm_datos::_histograma(std::vector<long long>(24, 0), std::nullopt);
    EXPECT_EQ(vacio.franjas.size(), 24u);
    EXPECT_EQ(vacio.franjas[0].porcentaje, 0);
}

// Page 1 gives 199 plays at 12 and one at 23; page 2 gives two in hour 0, making 202. Having fewer
// than 200 plays, page 2 ends the reading. The dates are built in local time, so the hours hold in
// any time zone.
TEST_F(Reloj, LocalHoursNowPlayingIgnoredShortPageEnds) {
    const long long noche = local(2024, 3, 9, 23, 59), madrugada = local(2024, 3, 10, 0, 1);
    std::vector<long long> uno(200, local(2024, 3, 9, 12, 0));
    uno[0] = noche;
    paginas({{1, uno}, {2, {madrugada, local(2024, 1, 1, 0, 30)}}}, true);  // 201 rows on page 1
    std::vector<std::tuple<int, int, std::string>> avisos;
    auto h = lastfm_datos::horarios(
        cfg, [&](int i, int n, const std::string& s) { avisos.emplace_back(i, n, s); });
    EXPECT_EQ(h.total, 202);
    EXPECT_EQ(h.franjas[23].temas, 1);
    EXPECT_EQ(h.franjas[0].temas, 2);
    EXPECT_EQ(h.franjas[12].temas, 199);
    EXPECT_EQ(h.desde, local(2024, 1, 1, 0, 30));
    // Progress is reported once per page read, with the limit of 15 pages as the total even though
    // reading stops at page 2.
    EXPECT_THAT(avisos,
                testing::ElementsAre(std::make_tuple(1, 15, ""), std::make_tuple(2, 15, "")));
    EXPECT_EQ(falso.peticiones().at(0).param("limit"), "200");
    EXPECT_EQ(lastfm_datos::Cache(tops()["horarios"]["datos"]), lastfm_datos::Cache(Json(h)));
    EXPECT_EQ(lastfm_datos::horarios(cfg), h);
    EXPECT_EQ(pedidos("user.getrecenttracks"), 2u);
}

// Sixteen full pages are on offer, so only the limit can stop the reading: 15 pages of 200 plays
// make 3000.
TEST_F(Reloj, FifteenPagesAtMost) {
    std::map<int, std::vector<long long>> todas;
    for (int p = 1; p <= 16; ++p) todas[p] = std::vector<long long>(200, 1700000000);
    paginas(todas);
    EXPECT_EQ(lastfm_datos::horarios(cfg).total, 3000);
    EXPECT_EQ(pedidos("user.getrecenttracks"), 15u);
}

TEST_F(Reloj, OneRetryAfterAPauseThenWhatWasCountedStands) {
    std::atomic<int> llamadas{0};
    falso.en("/2.0/",
             [&](const Peticion& p) {
                 ++llamadas;
                 if (p.param("page") == "2") return Contestacion(500, "x");
                 if (p.param("page") == "1" && llamadas == 1) return Contestacion(200, "not json");
                 Json filas = Json::array();
                 for (int i = 0; i < 200; ++i)
                     filas.push_back(Json{{"date", {{"uts", "1700000000"}}}});
                 return Contestacion(200, Json{{"recenttracks", {{"track", filas}}}}.dump());
             },
             {{"method", "user.getrecenttracks"}});
    prueba::RelojFalso reloj;
    auto h = lastfm_datos::horarios(cfg);
    EXPECT_EQ(h.total, 200);
    EXPECT_THAT(reloj.dormido(), testing::ElementsAre(1.5, 1.5));
    EXPECT_EQ(llamadas, 4);  // page 1 twice, page 2 twice
}

// Two failed tries of page 1 give a clock with 24 empty slots and no start date instead of an
// error. It is stored and served again, so the second call adds no requests.
TEST_F(Reloj, FirstPageFailingTwiceStoresAnEmptyClock) {
    falso.responder("/2.0/", 503, "x", {{"method", "user.getrecenttracks"}});
    prueba::RelojFalso reloj;
    auto h = lastfm_datos::horarios(cfg);
    EXPECT_EQ(h.total, 0);
    EXPECT_EQ(h.desde, std::nullopt);
    EXPECT_EQ(h.franjas.size(), 24u);
    EXPECT_TRUE(tops()["horarios"]["datos"]["desde"].is_null());
    lastfm_datos::horarios(cfg);
    EXPECT_EQ(pedidos("user.getrecenttracks"), 2u);
}
