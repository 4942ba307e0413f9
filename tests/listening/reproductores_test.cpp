// The decisions about this computer's players: which one counts, when a change is acted on, and
// which metadata is trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listening/reproductores.hpp"

namespace {

using datos::Sonando;
using reproductores::Estado;
using reproductores::Sesion;
using reproductores::Valor;

// Puts hand-written sessions, timed track changes and metadata through the listener's decision
// functions and compares what comes out, with no real player or clock involved. The timing cases
// revolve around one piece of state, a Compas: anotar records what is heard and when, vence tells
// when a step falls due, and tomar or turno hands that step out and marks it done. Time is a plain
// number of seconds given by the test, so a case can sit exactly on a limit. The metadata cases
// check both the track that is read and how many notices the reading leaves.
const Sonando A{"Kino", "Gruppa krovi", "Zvezda"};
const Sonando B{"Stereolab", "Dots and Loops", "Miss Modular"};
const Sonando C{"Cocteau Twins", "Heaven or Las Vegas", "Cherry-coloured Funk"};

TEST(LoQueSuena, ThePlayingSessionWinsAndAmongSeveralTheLatestChange) {
    // A session is written as name, state, track and the time of its last change. An empty espera
    // means that nothing plays.
    struct Caso {
        const char* que;
        std::vector<Sesion> sesiones;
        std::optional<Sonando> espera;
    };
    // In the tie, "z" comes first in the list but "m" wins with A, both having changed at 4, so
    // the answer does not depend on the order in which sessions were gathered. In the last row the
    // session changed at 9 has no track and loses to the one changed at 1.
    const std::vector<Caso> casos = {
        {"no players", {}, std::nullopt},
        {"one playing", {{"a", Estado::sonando, A, 1}}, A},
        {"paused plays nothing", {{"a", Estado::pausa, A, 5}}, std::nullopt},
        {"stopped plays nothing", {{"a", Estado::parado, A, 5}}, std::nullopt},
        {"playing without a usable track", {{"a", Estado::sonando, std::nullopt, 9}}, std::nullopt},
        {"a paused newer one does not beat the playing one",
         {{"a", Estado::sonando, A, 1}, {"b", Estado::pausa, B, 9}},
         A},
        {"among playing ones the latest change",
         {{"a", Estado::sonando, A, 3}, {"b", Estado::sonando, B, 7}, {"c", Estado::sonando, C, 5}},
         B},
        {"a tie goes to the first name, whatever the order",
         {{"z", Estado::sonando, B, 4}, {"m", Estado::sonando, A, 4}},
         A},
        {"a newer one without a track is skipped",
         {{"a", Estado::sonando, A, 1}, {"b", Estado::sonando, std::nullopt, 9}},
         A},
    };
    for (const auto& c : casos)
        EXPECT_EQ(reproductores::lo_que_suena(c.sesiones), c.espera) << c.que;
}

// Feeds changes at given times and collects the steps taken, checking at each given time as the
// listener would (it wakes when a change is due).
struct Evento {
    double t;
    // Empty stands for a pause or a stop, which counts as a change just as a new track does.
    std::optional<Sonando> suena;
};
// A step as it was handed out: the moment it came and what was playing, where empty is a real step
// that says nothing plays.
struct Paso {
    double t;
    std::optional<Sonando> suena;
    bool operator==(const Paso&) const = default;
};

// Runs one Compas from 0 to `hasta` seconds inclusive. The events must be in rising order of time,
// because the inner loop stops at the first one that is still ahead.
std::vector<Paso> pasos(const std::vector<Evento>& eventos, double hasta) {
    reproductores::Compas compas;
    std::vector<Paso> r;
    std::size_t i = 0;
    // A fine clock: every millisecond, changes first, then the decision.
    for (int ms = 0; ms <= static_cast<int>(hasta * 1000); ++ms) {
        // Worked out from the whole count each time, so rounding does not pile up over thousands
        // of passes.
        const double t = ms / 1000.0;
        // The small margin lets an event such as S + 0.1 fall on its own millisecond even if the
        // sum and the division round differently. It is a loop because several events may share
        // one millisecond.
        while (i < eventos.size() && eventos[i].t <= t + 1e-9)
            reproductores::anotar(compas, eventos[i++].suena, t);
        // Two levels of optional: the outer one tells whether a step is due, the inner one what
        // plays. A step for nothing plays has the outer one set and the inner one empty, so
        // testing *toca instead would lose every pause.
        if (const auto toca = reproductores::tomar(compas, t)) r.push_back({t, *toca});
    }
    return r;
}

void espera_pasos(const std::vector<Paso>& reales, const std::vector<Paso>& esperados,
                  const char* que) {
    // This leaves only the helper, before the loop could index past the shorter list; the caller
    // goes on with its next case.
    ASSERT_EQ(reales.size(), esperados.size()) << que;
    for (std::size_t i = 0; i < reales.size(); ++i) {
        // The clock moves in whole milliseconds, so a step may be seen up to 1 ms after it falls
        // due; the remaining half is slack.
        EXPECT_NEAR(reales[i].t, esperados[i].t, 0.0015) << que << " step " << i;
        EXPECT_EQ(reales[i].suena, esperados[i].suena) << que << " step " << i;
    }
}

TEST(Compas, ChangesSettleAreRateLimitedAndPauseLeadsToNothingPlays) {
    const double S = reproductores::ASENTAR_S;
    const double E = reproductores::ENTRE_PASADAS_S;
    const double M = reproductores::ESPERA_MAXIMA_S;
    struct Caso {
        const char* que;
        std::vector<Evento> eventos;
        double hasta;
        std::vector<Paso> espera;
    };
    std::vector<Evento> cada_milisegundo;
    // Even milliseconds bring B and odd ones A. The first event is B at 0 and the last is A at
    // 4.999, which is why the final step is expected at 4.999 + S with A.
    for (int ms = 0; ms < 5000; ++ms) cada_milisegundo.push_back({ms / 1000.0, ms % 2 ? A : B});
    // S is 0.25 s, as the waits in the Turno cases show. In the skipping case C arrives at 0.2 and
    // the step comes at 0.45, counted from the last change. In the rate limit case B arrives at
    // 0.35 and has settled by 0.6, yet its step waits until S + E, counted from the step before.
    // In the case that goes back to A, B would fall due at 1.25 but is dropped at 1.1.
    const std::vector<Caso> casos = {
        {"one change, one step after the settle time", {{0, A}}, 3, {{S, A}}},
        {"the same track heard again is no change", {{0, A}, {1, A}, {2, A}}, 3, {{S, A}}},
        {"rapid skipping composes only the track that stays",
         {{0, A}, {0.1, B}, {0.2, C}},
         3,
         {{0.2 + S, C}}},
        {"back to the track already set before the step: nothing to do",
         {{0, A}, {1, B}, {1.1, A}},
         3,
         {{S, A}}},
        {"pause is a step for nothing plays",
         {{0, A}, {1, std::nullopt}},
         3,
         {{S, A}, {1 + S, std::nullopt}}},
        {"a change soon after a step waits for the rate limit",
         {{0, A}, {S + 0.1, B}},
         3,
         {{S, A}, {S + E, B}}},
        {"a player flipping every millisecond: one step within the longest wait, then (each flip "
         "back to that track dropping the wait) one for the track where it stops",
         cada_milisegundo,
         6,
         {{M, B}, {4.999 + S, A}}},
    };
    for (const auto& c : casos) espera_pasos(pasos(c.eventos, c.hasta), c.espera, c.que);
}

TEST(Compas, ChangesThatEachSettleAreStillOneStepPerInterval) {
    // A change every 0.3 s settles each time, so only the rate limit holds the steps back.
    std::vector<Evento> eventos;
    const Sonando temas[] = {A, B, C};
    // Neighbours always differ, so each event is a true change. The last one, number 19, comes at
    // 5.7 s, well before the 10 s at which the run ends, which leaves time for its step.
    for (int i = 0; i < 20; ++i) eventos.push_back({i * 0.3, temas[i % 3]});
    const auto r = pasos(eventos, 10);
    // Guards the loop below: with fewer than two steps there would be no interval to compare and
    // the test would pass without checking anything.
    ASSERT_GE(r.size(), 2u);
    EXPECT_LE(r.size(), 7u);
    for (std::size_t i = 1; i < r.size(); ++i)
        EXPECT_GE(r[i].t - r[i - 1].t, reproductores::ENTRE_PASADAS_S - 1e-9);
    EXPECT_EQ(r.back().suena, temas[19 % 3]) << "the track that stays is the last one composed";
}

// An empty vence lets the listener sleep with no deadline, so it has to be empty both before the
// first change and after the step is taken.
TEST(Compas, NothingWaitsMeansNoWakeUp) {
    reproductores::Compas compas;
    EXPECT_FALSE(reproductores::vence(compas));
    reproductores::anotar(compas, A, 10);
    ASSERT_TRUE(reproductores::vence(compas));
    EXPECT_DOUBLE_EQ(*reproductores::vence(compas), 10 + reproductores::ASENTAR_S);
    // Asking too early, at 10.1 when the step is due at 10.25, returns nothing and leaves the
    // change waiting; the next call still gets it.
    EXPECT_FALSE(reproductores::tomar(compas, 10.1));
    EXPECT_TRUE(reproductores::tomar(compas, 10 + reproductores::ASENTAR_S));
    EXPECT_FALSE(reproductores::vence(compas));
}

// The loop's next move: the clock's tick first, then a due step, else the sleep until the nearer
// of both, rounded up to whole milliseconds and capped; without either, until a player speaks.
TEST(Turno, TickThenDueStepElseSleepUntilTheNearerOfBoth) {
    using Que = reproductores::Turno::Que;
    const double asentado = 10 + reproductores::ASENTAR_S;
    struct Caso {
        const char* que_es;
        bool cambio;  // A heard at 10
        std::optional<double> latido;
        double t;
        Que que;
        // With dormir, -1 means to sleep with no limit. In the rows that do not sleep it only
        // fills the field and is not compared.
        int espera_ms;
    };
    // The waits follow from a change at 10 that falls due at 10.25: at 10.125 there are 125 ms
    // left, and at 10.2495 half a millisecond, which is rounded up to 1. Rounded down it would be
    // 0, and the loop would spin until the step was due.
    for (const Caso& c : {
             Caso{"nothing at all", false, std::nullopt, 10, Que::dormir, -1},
             Caso{"only the clock", false, 70, 10, Que::dormir, 60'000},
             Caso{"the clock far off", false, 1e9, 10, Que::dormir,
                  reproductores::ESPERA_MAXIMA_MS},
             Caso{"the clock is due", false, 10, 10, Que::latido, -1},
             Caso{"the tick before a due step", true, 10, asentado, Que::latido, -1},
             Caso{"a change settling", true, std::nullopt, 10.125, Que::dormir, 125},
             Caso{"a change settling before the clock", true, 11, 10, Que::dormir, 250},
             Caso{"the clock before the change", true, 10.125, 10, Que::dormir, 125},
             Caso{"a part of a millisecond is a whole one", true, std::nullopt, 10.2495,
                  Que::dormir, 1},
             Caso{"a due step", true, 11, asentado, Que::paso, -1},
         }) {
        SCOPED_TRACE(c.que_es);
        reproductores::Compas compas;
        if (c.cambio) reproductores::anotar(compas, A, 10);
        const auto turno = reproductores::turno(compas, c.latido, c.t);
        EXPECT_EQ(turno.que, c.que);
        if (c.que == Que::dormir) {
            EXPECT_EQ(turno.espera_ms, c.espera_ms);
        }
        if (c.que == Que::paso) {
            EXPECT_EQ(turno.toca, A);
            // turno takes the step out of the Compas itself, so its caller must act on `toca` at
            // once: asking again would not bring it back.
            EXPECT_FALSE(reproductores::vence(compas)) << "the step is marked done";
        }
    }
}

// The last field is the type's signature in D-Bus notation: "s" is one text, "as" a list of texts.
Valor texto(const std::string& s) {
    return {Valor::Tipo::texto, {s}, "s"};
}
Valor textos(std::vector<std::string> v) {
    return {Valor::Tipo::textos, std::move(v), "as"};
}
// A value of some other type carries no text at all, only its signature.
Valor otro(const std::string& firma) {
    return {Valor::Tipo::otro, {}, firma};
}

TEST(Metadatos, MissingFieldsSeveralArtistsWrongTypesAndGiantStrings) {
    // Two different limits: above LARGO_MAXIMO a text is cut, above LARGO_RECHAZO it is refused.
    // This one passes only the first.
    const std::string largo(reproductores::LARGO_MAXIMO + 100, 'x');
    const std::string enorme(reproductores::LARGO_RECHAZO + 1, 'y');
    // "é" is two bytes: a cut at an odd byte must not split it.
    std::string acentos;
    while (acentos.size() < reproductores::LARGO_MAXIMO + 10) acentos += "é";
    struct Caso {
        const char* que;
        reproductores::Metadatos m;
        std::optional<Sonando> espera;
        // How many notices the reading must leave. A field that is merely absent leaves none; one
        // that is cut, refused or of the wrong type leaves one.
        std::size_t avisos;
    };
    const std::vector<Caso> casos = {
        {"complete",
         {{"xesam:artist", textos({"Kino"})},
          {"xesam:album", texto("Gruppa krovi")},
          {"xesam:title", texto("Zvezda")}},
         A,
         0},
        {"no album is an empty album",
         {{"xesam:artist", textos({"Kino"})}, {"xesam:title", texto("Zvezda")}},
         Sonando{"Kino", "", "Zvezda"},
         0},
        {"several artists joined, blanks trimmed, empty ones dropped",
         {{"xesam:artist", textos({" Kino ", "", "Aquarium"})}, {"xesam:title", texto("Zvezda")}},
         Sonando{"Kino, Aquarium", "", "Zvezda"},
         0},
        {"an artist as one text is accepted",
         {{"xesam:artist", texto("Kino")}, {"xesam:title", texto("Zvezda")}},
         Sonando{"Kino", "", "Zvezda"},
         0},
        {"no title: no track", {{"xesam:artist", textos({"Kino"})}}, std::nullopt, 0},
        {"no artist: no track", {{"xesam:title", texto("Zvezda")}}, std::nullopt, 0},
        {"an empty artist list: no track",
         {{"xesam:artist", textos({})}, {"xesam:title", texto("Zvezda")}},
         std::nullopt,
         0},
        {"a title of the wrong type is missing, and said",
         {{"xesam:artist", textos({"Kino"})}, {"xesam:title", otro("i")}},
         std::nullopt,
         1},
        {"an album of the wrong type is dropped, the track kept",
         {{"xesam:artist", textos({"Kino"})},
          {"xesam:album", textos({"x"})},
          {"xesam:title", texto("Zvezda")}},
         Sonando{"Kino", "", "Zvezda"},
         1},
        {"a long title is cut, and said",
         {{"xesam:artist", textos({"Kino"})}, {"xesam:title", texto(largo)}},
         Sonando{"Kino", "", largo.substr(0, reproductores::LARGO_MAXIMO)},
         1},
        {"the player's picture is kept as it came",
         {{"xesam:artist", textos({"Kino"})},
          {"xesam:title", texto("Zvezda")},
          {"mpris:artUrl", texto("file:///home/ana/.cache/tapa.png")}},
         Sonando{"Kino", "", "Zvezda", "file:///home/ana/.cache/tapa.png"},
         0},
        {"a picture address of the wrong type is dropped, the track kept",
         {{"xesam:artist", textos({"Kino"})},
          {"xesam:title", texto("Zvezda")},
          {"mpris:artUrl", otro("i")}},
         Sonando{"Kino", "", "Zvezda"},
         1},
        {"a picture address too long to be one is dropped whole, never cut",
         {{"xesam:artist", textos({"Kino"})},
          {"xesam:title", texto("Zvezda")},
          {"mpris:artUrl", texto("https://x/" + std::string(reproductores::LARGO_ARTE, 'a'))}},
         Sonando{"Kino", "", "Zvezda"},
         1},
        {"a giant artist is refused whole",
         {{"xesam:artist", textos({"Kino", enorme})}, {"xesam:title", texto("Zvezda")}},
         std::nullopt,
         1},
    };
    for (const auto& c : casos) {
        std::vector<std::string> avisos;
        EXPECT_EQ(reproductores::leer_metadatos(c.m, avisos), c.espera) << c.que;
        EXPECT_EQ(avisos.size(), c.avisos) << c.que;
        // Notices stay short even when the value at fault is huge, so they can't carry the whole
        // value along.
        for (const auto& a : avisos) EXPECT_LT(a.size(), 200u) << c.que;
    }
    std::vector<std::string> avisos;
    // The leading "x" takes one byte and each accent two, so whole characters always add up to an
    // odd length. With a limit of 10, for example, a right cut keeps 9 bytes, while a blind one
    // would keep 10 and half a letter.
    const auto cortado = reproductores::leer_metadatos(
        {{"xesam:artist", textos({"K"})}, {"xesam:title", texto("x" + acentos)}}, avisos);
    ASSERT_TRUE(cortado);
    EXPECT_LE(cortado->tema.size(), reproductores::LARGO_MAXIMO);
    EXPECT_EQ(cortado->tema.size() % 2, 1u) << "the cut fell inside a two-byte character";
}

}  // namespace
