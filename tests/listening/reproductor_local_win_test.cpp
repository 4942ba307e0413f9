// This computer's players on Windows, where the system media session may be
// missing (Wine has none): listening then ends at once with its reason, asking
// raises, and nothing hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "listening/reproductor_local.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ReproductorLocalWindows, WithoutTheMediaSessionListeningEndsWithItsReasonAndAskingRaises) {
    std::vector<std::string> avisos;
    const auto avisar = [&](const std::string& linea) { avisos.push_back(linea); };
    int tics = 0;
    const auto fin =
        reproductor_local::escuchar([](const std::optional<datos::Sonando>&) { return false; },
                                    avisar, {60, [&] { return ++tics, false; }});
    if (fin) {
        // Not available: said before any of the loop's own passes, which go on by
        // themselves.
        EXPECT_THAT(*fin, StartsWith("no disponible en este sistema"));
        EXPECT_EQ(tics, 0);
        try {
            reproductor_local::sonando(avisar);
            ADD_FAILURE() << "asking did not raise";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("no disponible en este sistema"));
        }
    } else {
        // A real media session: listening started, and the first pass of the loop
        // stopped it.
        EXPECT_EQ(tics, 1);
        EXPECT_NO_THROW(reproductor_local::sonando(avisar));
    }
}

}  // namespace
