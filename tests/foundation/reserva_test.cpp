// Objects lent to one thread at a time and kept between uses, also when the threads that used
// them end (the window runs each job on a thread of its own).
#include "foundation/reserva.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Objeto {
    static inline std::atomic<int> hechos{0}, vivos{0};
    int marca = 0x5151;
    std::atomic<int> usuarios{0};
    Objeto() {
        ++hechos;
        ++vivos;
    }
    ~Objeto() {
        EXPECT_EQ(marca, 0x5151) << "destroyed twice or not an object";
        marca = 0;
        --vivos;
    }
};

class Reserva : public ::testing::Test {
  protected:
    void SetUp() override { Objeto::hechos = Objeto::vivos = 0; }
};

TEST_F(Reserva, TheLastGivenBackIsLentFirstAndOnlyAFewIdleOnesAreKept) {
    reserva::Reserva<Objeto> r([] { return new Objeto; }, 2);
    const Objeto* primero = nullptr;
    {
        const auto a = r.prestar();
        primero = a.get();
    }
    EXPECT_EQ(r.prestar().get(), primero) << "one thread's requests keep one object";
    {
        const auto a = r.prestar();
        const auto b = r.prestar();
        const auto c = r.prestar();
        EXPECT_NE(a.get(), b.get());
        EXPECT_NE(b.get(), c.get());
        EXPECT_EQ(Objeto::hechos, 3);
    }
    EXPECT_EQ(Objeto::vivos, 2) << "the third given back is destroyed";
    r.vaciar();
    EXPECT_EQ(Objeto::vivos, 0);
    const auto d = r.prestar();
    EXPECT_EQ(Objeto::hechos, 4);
}

TEST_F(Reserva, NothingMadeIsALoanOfNothing) {
    reserva::Reserva<Objeto> r([]() -> Objeto* { return nullptr; });
    const auto a = r.prestar();
    EXPECT_FALSE(a);
    EXPECT_EQ(a.get(), nullptr);
}

// Many short-lived threads, a few at a time: no object is ever used by two threads at once, none
// is destroyed while lent, and the ones kept are reused.
TEST_F(Reserva, ThreadsThatEndNeitherShareNorBreakTheObjects) {
    {
        reserva::Reserva<Objeto> r([] { return new Objeto; }, 4);
        std::atomic<int> compartidos{0};
        for (int tanda = 0; tanda < 50; ++tanda) {
            std::vector<std::thread> hilos;
            for (int h = 0; h < 4; ++h)
                hilos.emplace_back([&] {
                    for (int i = 0; i < 20; ++i) {
                        const auto o = r.prestar();
                        if (o->usuarios.fetch_add(1) != 0) ++compartidos;
                        EXPECT_EQ(o->marca, 0x5151);
                        o->usuarios.fetch_sub(1);
                    }
                });
            for (auto& h : hilos) h.join();
        }
        EXPECT_EQ(compartidos, 0);
        EXPECT_LE(Objeto::hechos, 4) << "idle objects are reused across threads";
    }
    EXPECT_EQ(Objeto::vivos, 0) << "the pool's own end destroys what it keeps";
}

}  // namespace
