// One pass: asking what is playing, handing over to the interruption, or rotating.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/now_playing.hpp"
#include "foundation/rutas.hpp"
#include "motor_prueba.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace {

namespace fs = std::filesystem;
using now_playing::una_vez;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs whole passes through una_vez or una_vez_con with three monitors and four rotation items
// that can render. Each test sets what plays (suena) or makes that question fail (falla_sonando),
// runs the pass and reads what was recorded: generados for the items rendered, interrupciones and
// orden for the steps taken, escritorio for the monitors. There is no state file at the start, so
// a rotation is due until one has been recorded.
class Pasada : public prueba::ConMotor {
  protected:
    void SetUp() override {
        ConMotor::SetUp();
        escritorio.monitores = 3;
        for (const auto& item : items(4)) respuestas[item].ruta = fondo(item.substr(11) + ".jpg");
    }
    Config cfg(const std::string& modo, const std::string& interrumpir_en = "todos") {
        return {{"modo", modo},
                {"minutos_rotacion", 10},
                {"incluidos", items(4)},
                {"por_monitor", true},
                {"interrumpir_en", interrumpir_en}};
    }
    const now_playing::Actual tema{"Kino", "Gruppa krovi", "Zvezda"};
};

TEST_F(Pasada, APlayingTrackInterruptsInsteadOfRotating) {
    suena = tema;

    una_vez(cfg("rotacion_interrumpida"));

    EXPECT_THAT(interrupciones, ElementsAre(tema));
    EXPECT_THAT(generados, IsEmpty());
}

TEST_F(Pasada, ThePlayersTrackIsUsedWithoutAskingTheService) {
    // If the service were asked, the pass would stop there with a log entry, so the interruption
    // recorded below proves that the track came from the argument.
    falla_sonando = "the service must not be asked";

    now_playing::una_vez_con(cfg("rotacion_interrumpida", "1"), tema);

    EXPECT_THAT(interrupciones, ElementsAre(tema));
    EXPECT_THAT(orden, ElementsAre("rotacion", "interrumpir"));
}

TEST_F(Pasada, WithOneMonitorChosenTheOthersRotateBeforeTheInterruption) {
    suena = tema;

    una_vez(cfg("rotacion_interrumpida", "1"));

    EXPECT_THAT(orden, ElementsAre("rotacion", "interrumpir"));
    ASSERT_EQ(escritorio.fondos.size(), 3u);
    EXPECT_FALSE(escritorio.fondos[0].empty());
    EXPECT_TRUE(escritorio.fondos[1].empty());
    EXPECT_FALSE(escritorio.fondos[2].empty());
}

// One deadline bounds the whole pass, asking what plays included. The other monitors' rotation
// may use half of it, so the playing track's wallpaper always keeps the rest; a rotation alone
// has all of it; nothing of it outlives the pass.
TEST_F(Pasada, ThePassHasOneDeadlineOfWhichTheOtherMonitorsGetHalf) {
    const double plazo = servicios::PLAZO_PASADA_S;
    std::map<std::string, std::optional<double>> restante;
    now_playing::Piezas p = now_playing::piezas();
    // Each wrapper notes the time left and then calls a copy of the piece it replaces. The copy is
    // made in the capture because calling p.sonando from inside its own replacement would recurse
    // without end.
    p.sonando = [&, sonando = p.sonando](const Config& c) {
        restante["sonando"] = http::plazo_restante();
        return sonando(c);
    };
    p.generar = [&, generar = p.generar](const Config& c, const std::string& tipo,
                                         const std::string& periodo, int cantidad) {
        restante["rotacion"] = http::plazo_restante();
        return generar(c, tipo, periodo, cantidad);
    };
    p.interrumpir = [&, interrumpir = p.interrumpir](const Config& c, const now_playing::Actual& a,
                                                     bool seco) {
        restante["interrumpir"] = http::plazo_restante();
        interrumpir(c, a, seco);
    };
    now_playing::usar_piezas(p);

    suena = tema;
    una_vez(cfg("rotacion_interrumpida", "1"));
    ASSERT_EQ(restante.size(), 3u);
    for (const auto& [paso, s] : restante) ASSERT_TRUE(s) << paso;
    EXPECT_LE(*restante["sonando"], plazo);
    EXPECT_LE(*restante["rotacion"], plazo / 2);
    // The rotation's half is a limit of its own that ends with it: of a 60 second pass, say, it
    // sees at most 30, and the interruption after it must again see more than 30.
    EXPECT_GT(*restante["interrumpir"], plazo / 2);
    EXPECT_FALSE(http::plazo_restante());

    // Nothing playing: the rotation has the whole pass; a shorter deadline in servicios.json holds.
    restante.clear();
    prueba::escribir(rutas::de_datos("servicios.json"), R"({"plazo_pasada_s": 30})");
    suena.reset();
    // An hour is past the ten minutes of cfg, so the rotation recorded by the first pass does not
    // hold this one back.
    reloj->avanzar(3600);
    una_vez(cfg("rotacion_interrumpida"));
    // If the rotation had not run, operator[] would insert an empty optional and this assertion
    // would stop the test before the dereference.
    ASSERT_TRUE(restante["rotacion"]);
    EXPECT_LE(*restante["rotacion"], 30);
    EXPECT_GT(*restante["rotacion"], 15);
    EXPECT_FALSE(http::plazo_restante());
}

TEST_F(Pasada, NothingPlayingOrRotationOnlyRotates) {
    struct Caso {
        const char* modo;
        std::optional<now_playing::Actual> suena;
    };
    for (const Caso& c : {Caso{"rotacion_interrumpida", std::nullopt}, Caso{"rotacion", tema}}) {
        SCOPED_TRACE(c.modo);
        // The clock does not move between the cases: with the first one's state kept, the second
        // rotation would not be due.
        fs::remove(rutas::ESTADO());
        suena = c.suena;
        generados.clear();

        una_vez(cfg(c.modo));

        EXPECT_EQ(generados.size(), 3u);
        EXPECT_THAT(interrupciones, IsEmpty());
    }
}

TEST_F(Pasada, AFailingListeningServiceChangesNothingEvenWhenARotationIsDue) {
    falla_sonando = "Last.fm 6: User not found";

    una_vez(cfg("rotacion_interrumpida"));

    EXPECT_THAT(log(),
                ElementsAre("Last.fm no respondio (Last.fm 6: User not found). No toco nada."));
    EXPECT_THAT(generados, IsEmpty());
    EXPECT_THAT(escritorio.llamadas, IsEmpty());
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

TEST_F(Pasada, ADeletedStateMakesTheNextPassRotateAtOnce) {
    una_vez(cfg("rotacion"));
    generados.clear();
    // 60 seconds of the 600 in cfg: not due. The third pass runs at this same instant, so only the
    // removed state can explain its rotation.
    reloj->avanzar(60);
    una_vez(cfg("rotacion"));
    EXPECT_THAT(generados, IsEmpty());

    fs::remove(rutas::ESTADO());
    una_vez(cfg("rotacion"));
    EXPECT_EQ(generados.size(), 3u);
}

TEST_F(Pasada, TheInterruptionLeavesTheRotationTimeInPlace) {
    now_playing::guardar_estado({{"ultima_rotacion", 123.5}, {"modo", "rotacion"}});
    now_playing::guardar_estado({{"ultima_clave", "kino|gruppakrovi|zvezda"}, {"modo", "ahora"}});

    const auto estado = now_playing::leer_estado();
    // The second save did not mention this key, so it survives by merging, while `modo` takes the
    // newer value.
    EXPECT_EQ(estado["ultima_rotacion"], 123.5);
    EXPECT_EQ(estado["modo"], "ahora");
    EXPECT_EQ(estado["ultima_clave"], "kino|gruppakrovi|zvezda");
}

}  // namespace
