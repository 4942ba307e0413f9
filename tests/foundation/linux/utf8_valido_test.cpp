// The log's UTF-8 repair on Linux, written without ICU, must repair exactly as ICU does (the log
// files written before it must read the same).
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/registro_plataforma.hpp"

namespace {

std::string como_icu(const std::string& bytes) {
    std::string limpio;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(limpio);
    return limpio;
}

TEST(Utf8Valido, EachIllFormedSubpartBecomesOneReplacement) {
    const std::string R = "\xEF\xBF\xBD";
    struct Caso {
        std::string bytes, limpio;
    };
    const std::vector<Caso> casos = {
        {"Sigur R\xC3\xB3s", "Sigur R\xC3\xB3s"},  // valid stays
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
        {"a\x80"
         "b",
         "a" + R + "b"},  // lone continuation
        {"\xC3", R},      // cut at the end
        {"\xE6\x98"
         "a",
         R + "a"},                            // cut short, one mark
        {"\xC0\xAF", R + R},                  // overlong: never a start
        {"\xE0\x80\x80", R + R + R},          // overlong three bytes
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
        {"\xF0\x9F\x98"
         "x",
         R + "x"},  // three of four
        {"\xFF\xFE", R + R},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(registro::plataforma::utf8_valido(c.bytes), c.limpio);
        EXPECT_EQ(como_icu(c.bytes), c.limpio);
    }
}

TEST(Utf8Valido, RepairsAnyBytesAsIcu) {
    std::mt19937 azar(7);
    // Mostly bytes that start or continue sequences, so that ill-formed ones abound.
    const std::vector<unsigned char> piezas = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                               0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1,
                                               0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int n = 0; n < 20000; ++n) {
        std::string bytes;
        const int largo = static_cast<int>(azar() % 9);
        for (int i = 0; i < largo; ++i)
            bytes += static_cast<char>(azar() % 3 == 0 ? static_cast<unsigned char>(azar() % 256)
                                                       : piezas[azar() % piezas.size()]);
        ASSERT_EQ(registro::plataforma::utf8_valido(bytes), como_icu(bytes));
    }
}

}  // namespace
