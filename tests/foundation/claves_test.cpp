#include "foundation/claves.hpp"

#include <gtest/gtest.h>

namespace {

// The placeholder and anything that cannot be a key are told apart from a key of one's own.
TEST(Claves, SoloUnaClaveDeVerdadEsUsable) {
    const std::pair<const char*, bool> casos[] = {
        {"0123456789abcdef0123456789abcdef", false},  // the placeholder
        {"b25b959554ed76058ac220b7b2e0a026", true},
        {"B25B959554ED76058AC220B7B2E0A026", true},
        {"b25b959554ed76058ac220b7b2e0a02", false},
        {"b25b959554ed76058ac220b7b2e0a02g", false},
        {"", false},
    };
    for (const auto& [clave, usable] : casos)
        EXPECT_EQ(claves::lastfm_usable(clave), usable) << clave;
}

}  // namespace
