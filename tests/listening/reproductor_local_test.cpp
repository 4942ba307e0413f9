// The listener of this computer's players, for real: a private session bus and stand-in players
// that change tracks, pause, come and go, hang and send bad metadata.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "listening/reproductor_local.hpp"
#include "support/reproductor_falso.hpp"

namespace {

using datos::Sonando;
using prueba::ReproductorFalso;
using std::chrono::seconds;

const Sonando A{"Kino", "Gruppa krovi", "Zvezda"};
const Sonando B{"Stereolab", "Dots and Loops", "Miss Modular"};
const Sonando C{"Cocteau Twins", "Heaven or Las Vegas", "Cherry-coloured Funk"};

class Escucha : public ::testing::Test {
  protected:
    void SetUp() override { prueba::arrancar_bus(); }
    // The bus has to stop before the join: the step callback returns true each time, so the
    // listener would otherwise go on and the join would not end. Some tests start no thread or
    // have already joined it, hence the check.
    void TearDown() override {
        prueba::parar_bus();
        if (hilo_.joinable()) hilo_.join();
    }

    // Starts listening on its own thread; every step is queued with its time.
    void escuchar() {
        hilo_ = std::thread([this] {
            const auto fin = reproductor_local::escuchar(
                [this](const std::optional<Sonando>& s) {
                    std::lock_guard<std::mutex> l(m_);
                    pasos_.push_back(s);
                    cv_.notify_all();
                    return true;
                },
                [this](const std::string& linea) {
                    std::lock_guard<std::mutex> l(m_);
                    log_.push_back(linea);
                });
            // The reason and the end flag are set under the same lock, so a reader sees both or
            // neither.
            std::lock_guard<std::mutex> l(m_);
            fin_ = fin;
            termino_ = true;
            cv_.notify_all();
        });
    }

    // The next step, waiting at most 5 seconds; fails the test without one.
    std::optional<Sonando> paso() {
        std::unique_lock<std::mutex> l(m_);
        // The condition is checked before waiting too, so a step queued earlier is returned at
        // once.
        if (!cv_.wait_for(l, seconds(5), [this] { return !pasos_.empty(); })) {
            ADD_FAILURE() << "no step came";
            // An empty result is a real step meaning that nothing plays, so a timeout returns a
            // made-up track that cannot pass for it.
            return Sonando{"(ninguno)", "", ""};
        }
        auto s = pasos_.front();
        pasos_.pop_front();
        return s;
    }

    // No further step within `espera`.
    bool sin_pasos(std::chrono::milliseconds espera) {
        // Returns early with false if a step comes, and leaves it in the queue for the next
        // paso().
        std::unique_lock<std::mutex> l(m_);
        return !cv_.wait_for(l, espera, [this] { return !pasos_.empty(); });
    }

    // Looks only at what has been logged so far and does not wait, so call it after a step that
    // follows the expected line.
    bool en_el_log(const std::string& trozo) {
        std::lock_guard<std::mutex> l(m_);
        for (const auto& linea : log_)
            if (linea.find(trozo) != std::string::npos) return true;
        return false;
    }

    std::thread hilo_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::optional<Sonando>> pasos_;
    std::vector<std::string> log_;
    std::optional<std::string> fin_;
    bool termino_ = false;
};

// The three quick changes must give one step, for the last track. After the pause, C is reported
// again although it was also the last track before it.
TEST_F(Escucha, TrackChangesAreStepsRapidSkippingComposesTheLastAndPauseIsNothingPlays) {
    ReproductorFalso uno("uno", A);
    escuchar();
    EXPECT_EQ(paso(), A) << "what plays when listening starts";

    uno.poner(B);
    EXPECT_EQ(paso(), B);

    uno.poner(C);
    uno.poner(A);
    uno.poner(C);
    EXPECT_EQ(paso(), C) << "only the track that stays";
    EXPECT_TRUE(sin_pasos(std::chrono::milliseconds(1500)));

    uno.pausar();
    EXPECT_EQ(paso(), std::nullopt);
    uno.poner(C);
    EXPECT_EQ(paso(), C);
}

// Leaving the inner block destroys dos and then pausado, so uno counts again without having
// changed its track. A name with an instance suffix is accepted as a player.
TEST_F(Escucha, PlayersComeAndGoAndThePlayingOneWithTheLatestChangeWins) {
    escuchar();
    EXPECT_EQ(paso(), std::nullopt) << "nothing plays when listening starts";

    auto uno = std::make_unique<ReproductorFalso>("uno", A);
    EXPECT_EQ(paso(), A);
    {
        ReproductorFalso pausado("pausado", C, "Paused");
        EXPECT_TRUE(sin_pasos(std::chrono::milliseconds(800))) << "a paused player plays nothing";
        ReproductorFalso dos("dos.instance42", B);
        EXPECT_EQ(paso(), B) << "the newer playing player";
    }
    EXPECT_EQ(paso(), A) << "gone: the one left playing counts again";
    uno->irse();
    EXPECT_EQ(paso(), std::nullopt);
}

// The hanging player must not hold up the others: the good player's track has to arrive within the
// five seconds that paso() waits.
TEST_F(Escucha, BadMetadataAndAHangingPlayerAreLoggedAndSkipped) {
    ReproductorFalso colgado("colgado", B);
    colgado.colgar();
    ReproductorFalso malo("malo", C);
    malo.metadatos_malos();
    ReproductorFalso bueno("bueno", A);
    escuchar();
    EXPECT_EQ(paso(), A);
    EXPECT_TRUE(en_el_log("escucha: org.mpris.MediaPlayer2.colgado no contesto"));
    EXPECT_TRUE(
        en_el_log("escucha: org.mpris.MediaPlayer2.malo: xesam:title no es un texto (tipo i)"));

    // The listener goes on: a bad player turning good and playing later wins.
    malo.poner(C);
    EXPECT_EQ(paso(), C);
    malo.metadatos_malos();
    EXPECT_EQ(paso(), A) << "bad metadata is no track; the other player counts again";
}

TEST_F(Escucha, TheBusDroppingEndsListeningWithItsReasonAndNoBusIsSaid) {
    escuchar();
    EXPECT_EQ(paso(), std::nullopt);
    prueba::parar_bus();
    // Joining here ensures that the listener has finished before its reason is read; TearDown then
    // finds nothing to join.
    hilo_.join();
    {
        std::lock_guard<std::mutex> l(m_);
        ASSERT_TRUE(termino_);
        ASSERT_TRUE(fin_);
        EXPECT_EQ(*fin_, "el bus se cerro");
    }
    // Without a bus the listener returns its reason at once, on the calling thread, whereas the
    // one-time query throws.
    const auto sin_bus =
        reproductor_local::escuchar([](const auto&) { return true; }, [](const std::string&) {});
    ASSERT_TRUE(sin_bus);
    EXPECT_NE(sin_bus->find("no hay bus de sesion"), std::string::npos) << *sin_bus;
    EXPECT_THROW(reproductor_local::sonando([](const std::string&) {}), std::runtime_error);
}

// No listener runs here. The paused player was there first, yet the playing one answers; once both
// are paused there is no track.
TEST_F(Escucha, AskedOnceThePlayingPlayerAnswers) {
    ReproductorFalso pausado("pausado", B, "Paused");
    ReproductorFalso uno("uno", A);
    EXPECT_EQ(reproductor_local::sonando([](const std::string&) {}), A);
    uno.pausar();
    EXPECT_EQ(reproductor_local::sonando([](const std::string&) {}), std::nullopt);
}

}  // namespace
