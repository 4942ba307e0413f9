/*
 * Compares the clock readings with the system's clock, then puts a fake clock in scope that
 * answers readings and waits until its block ends.
 */
#include "foundation/reloj.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "support/reloj_falso.hpp"

namespace {

TEST(Reloj, SystemTimeOfDayAndASteadyReading) {
    using namespace std::chrono;
    const double sistema = duration<double>(system_clock::now().time_since_epoch()).count();
    // The margin of five seconds absorbs the delay between the two readings.
    EXPECT_NEAR(reloj::ahora(), sistema, 5.0);
    const double a = reloj::estable();
    EXPECT_GE(reloj::estable(), a);
}

TEST(Reloj, AReplacementAnswersEveryReadingAndWaitUntilItIsGone) {
    const double antes = reloj::ahora();
    {
        prueba::RelojFalso falso(1000);
        EXPECT_EQ(reloj::ahora(), 1000);
        EXPECT_EQ(reloj::estable(), 1000);
        reloj::dormir(1.5);
        reloj::dormir(0);   // no wait at all
        reloj::dormir(-3);  // nor for a time already past
        // Moves time without counting as a wait: 1000 + 1.5 + 10 = 1011.5.
        falso.avanzar(10);
        EXPECT_EQ(reloj::ahora(), 1011.5);
        EXPECT_EQ(falso.dormido(), std::vector<double>{1.5});
    }
    EXPECT_GE(reloj::ahora(), antes) << "the system's clock is back";
    EXPECT_NE(reloj::ahora(), 1011.5);
}

}  // namespace
