#include "foundation/texto.hpp"

#include "foundation/numeros.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/coma_decimal.hpp"

#include <fstream>
#include <optional>
#include <string>

namespace {

struct Par {
    const char* entrada;
    const char* esperado;
};

TEST(Texto, NormalizarDejaSoloLetrasLatinasYCifras) {
    const Par casos[] = {
        {"Señor Café", "senorcafe"},
        {"AC/DC", "acdc"},
        {"Sigur Rós", "sigurros"},
        {"Mötley Crüe", "motleycrue"},
        {"İstanbul", "istanbul"},  // dotted capital I: the dot is a combining mark
        {"ＡＢＣ１２", "abc12"},   // full-width forms decompose by compatibility
        {"ﬁre Ⅻ ½", "firexii12"},  // ligature, roman numeral, vulgar fraction
        {"straße", "strae"},       // ß has no decomposition and is not a-z
        {"きのこ帝国", ""},
        {"Кино", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(texto::normalizar(c.entrada), c.esperado) << c.entrada;
}

TEST(Texto, LimpiarTituloQuitaSoloEdicionesPegadasAlParentesis) {
    const Par casos[] = {
        {"Abbey Road (Remastered 2009)", "Abbey Road"},
        {"Abbey Road [Deluxe Edition]", "Abbey Road"},
        {"Abbey Road (2019 Remaster)", "Abbey Road"},
        {"ABBEY ROAD (DELUXE)", "ABBEY ROAD"},
        {"OK Computer (Expanded Edition]", "OK Computer"},  // either closing bracket ends it
        {"Album (Bonus Track Version) (Live)", "Album (Live)"},
        {"Album (Edition) [Reissue] (Anniversary)", "Album"},
        {"Abbey Road (Super Deluxe Edition)", "Abbey Road (Super Deluxe Edition)"},
        {"Songs (Live at Wembley)", "Songs (Live at Wembley)"},
        {"Ten (20th Anniversary Edition)", "Ten (20th Anniversary Edition)"},
        {"Abbey Road (Deluxe", "Abbey Road (Deluxe"},            // never closed: kept
        {"Álbum\u3000(Remasterizado)", "Álbum"},                 // ideographic space is white space
        {"Disco (\u0662\u0660\u0660\u0669 Remaster)", "Disco"},  // Arabic-Indic digits are \d
        {"\u2018Twas \u2019Tis \u201cSo\u201d", "Twas 'Tis So"},
        {"  Abbey Road \t", "Abbey Road"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto::limpiar_titulo(c.entrada), c.esperado) << c.entrada;
}

struct Razon {
    const char* a;
    const char* b;
    double esperado;
};

// Each value worked out by hand: M characters in the matching blocks, ratio 2M / (|a| + |b|).
TEST(Texto, RatioEsElDeRatcliffObershelp) {
    const std::string largo200(200, 'a');
    const std::string xyz_y_197 = "xyz" + std::string(197, 'a');
    const std::string largo199(199, 'a');
    const Razon casos[] = {
        {"korn", "kon", 6.0 / 7},   // "ko" then "n"
        {"abcd", "bcda", 6.0 / 8},  // "bcd"; nothing left of it in b, nothing right in a
        {"tide", "diet", 2.0 / 8},  // ties of one letter: first in a ("t") wins, ends it
        {"diet", "tide", 4.0 / 8},  // "d" first, then "e" on its right
        {"ab", "axba", 4.0 / 6},    // ties in b: the first "a" of b, then "b" on its right
        {"abc", "xyz", 0.0},
        {"", "", 1.0},
        {"abc", "", 0.0},
        {"sigurros", "sigurros", 1.0},
        // "a" occurs 200 > 3 times in a text of 200: out of the search, but the empty block
        // found at the start is extended across it
        {"a", largo200.c_str(), 2.0 / 201},
        {"xyz", xyz_y_197.c_str(), 6.0 / 203},  // the popular "a" is ignored, xyz still match
        {"aaa", largo199.c_str(), 6.0 / 202},   // under 200 characters: no rule
    };
    for (const auto& c : casos)
        EXPECT_NEAR(texto::ratio(c.a, c.b), c.esperado, 1e-12) << c.a << " / " << c.b;
}

// Pairs whose ratio was computed by Python's difflib (tests/tools/referencias_ratio.py): long
// texts with popular characters, many-tie texts from small alphabets, other scripts.
TEST(Texto, RatioCoincideConLaReferencia) {
    std::ifstream f(FONDALIA_TEST_DATOS "/ratios_difflib.json");
    ASSERT_TRUE(f) << "missing reference table";
    const auto tabla = nlohmann::json::parse(f);
    ASSERT_GE(tabla.size(), 40u);
    for (const auto& c : tabla) {
        const auto a = c["a"].get<std::string>(), b = c["b"].get<std::string>();
        EXPECT_NEAR(texto::ratio(a, b), c["razon"].get<double>(), 1e-12) << a << " / " << b;
    }
}

// A long album title is still the same title: it once scored 0.03 against itself, and the
// resolver then cached a miss for it.
TEST(Texto, TituloLargoSeReconoceASiMismo) {
    std::string titulo;
    for (int i = 0; i < 49; ++i) titulo += "Songs of the Night ";
    EXPECT_DOUBLE_EQ(texto::sim(titulo, titulo), 1.0);
}

TEST(Texto, SimComparaNombresNormalizados) {
    const Razon casos[] = {
        {"Korn", "KoЯn", 6.0 / 7},  // Я is not Latin: "kon"
        {"Sigur Rós", "sigur ros", 1.0},
        {"AC/DC", "ac-dc", 1.0},
        {"The Beatles", "Beatles", 14.0 / 17},
        {"", "", 1.0},
        {"!!!", "!!!", 1.0},
    };
    for (const auto& c : casos)
        EXPECT_NEAR(texto::sim(c.a, c.b), c.esperado, 1e-12) << c.a << " / " << c.b;
}

// Names wholly in other scripts keep their own letters for keys and comparisons, so they neither
// share a key nor look identical; a Latin name is never like one of them.
TEST(Texto, NombresEnOtrasEscriturasNoSeConfunden) {
    EXPECT_EQ(texto::forma("Sigur Rós"), "sigurros");
    EXPECT_EQ(texto::forma("Björk ビョーク"), "bjork");  // any Latin letter: the plain form
    EXPECT_EQ(texto::forma("Кино!"), "кино");
    EXPECT_EQ(texto::forma("ＫＩＮＯ"), "kino");
    EXPECT_NE(texto::forma("きのこ帝国"), texto::forma("ゆらゆら帝国"));
    EXPECT_NE(texto::forma("と"), texto::forma("ど"));  // voiced mark kept
    EXPECT_NE(texto::forma("!!!"), texto::forma("???"));
    EXPECT_EQ(texto::forma("a|b%"), "ab");
    EXPECT_EQ(texto::forma("|%"), "%7C%25");  // the key separator never appears in a form
    EXPECT_EQ(texto::forma(""), "");

    EXPECT_DOUBLE_EQ(texto::sim("Кино", "КИНО"), 1.0);
    EXPECT_DOUBLE_EQ(texto::sim("きのこ帝国", "きのこ"), 6.0 / 8);
    EXPECT_DOUBLE_EQ(texto::sim("Кино", "Ария"), 2.0 / 8);  // only the "и" in common
    EXPECT_DOUBLE_EQ(texto::sim("Kino", "Кино"), 0.0);
    EXPECT_LT(texto::sim("きのこ帝国", "ゆらゆら帝国"), texto::MIN_ARTISTA);
}

// Numbers in file names and keys read and write with a point under a decimal-comma locale.
TEST(Texto, NumerosConPuntoSeaCualSeaElLocale) {
    prueba::ComaDecimal coma;
    if (!coma.activa()) GTEST_SKIP() << "no decimal-comma locale could be made";
    EXPECT_EQ(numeros::fijo(0.214, 3), "0.214");
    EXPECT_EQ(numeros::fijo(0.5, 3), "0.500");
    EXPECT_EQ(numeros::fijo(0.00005, 4), "0.0001");  // just above the half in binary
    EXPECT_EQ(numeros::fijo(0.125, 2), "0.12");      // an exact half goes to even
    EXPECT_EQ(numeros::leer_decimal("0.2145"), 0.2145);
    EXPECT_EQ(numeros::leer_decimal("85"), 85.0);
    EXPECT_EQ(numeros::leer_decimal("x"), std::nullopt);
}

TEST(Texto, MayusculasYSinAcentos) {
    EXPECT_EQ(texto::mayusculas("Países Bajos"), "PAÍSES BAJOS");
    EXPECT_EQ(texto::mayusculas("straße"), "STRASSE");
    EXPECT_EQ(texto::mayusculas("ﬁn ǆ ελλάδα"), "FIN Ǆ ΕΛΛΆΔΑ");
    EXPECT_EQ(texto::sin_acentos("  Estados Unidos de América "), "estados unidos de america");
    EXPECT_EQ(texto::sin_acentos("República Federal de Alemania"), "republica federal de alemania");
    EXPECT_EQ(texto::sin_blancos_extremos("\u00a0 x y \n"), "x y");
}

// Escapes: a well-formed one of either case is undone, a broken one is kept (or, strictly,
// refuses the text), '+' is a space only in form encoding, and a NUL never reaches a path.
TEST(Texto, SinEscapesDeshaceLosBuenosYGuardaORechazaLosRotos) {
    struct Caso {
        const char* entrada;
        const char* suelto;
        const char* formulario;
        std::optional<std::string> estricto;
    };
    for (const Caso& c : {
             Caso{"/home/ana/M%C3%BAsica/a%2fb", "/home/ana/Música/a/b", "/home/ana/Música/a/b",
                  "/home/ana/Música/a/b"},
             Caso{"a+b%20c", "a+b c", "a b c", "a+b c"},
             Caso{"100%", "100%", "100%", std::nullopt},
             Caso{"%4", "%4", "%4", std::nullopt},
             Caso{"%zz%41", "%zzA", "%zzA", std::nullopt},
             Caso{"", "", "", ""},
         }) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(texto::sin_escapes(c.entrada), c.suelto);
        EXPECT_EQ(texto::sin_escapes(c.entrada, true), c.formulario);
        EXPECT_EQ(texto::sin_escapes_estricto(c.entrada), c.estricto);
    }
    EXPECT_EQ(texto::sin_escapes("a%00b"), std::string("a\0b", 3));
    EXPECT_EQ(texto::sin_escapes_estricto("a%00b"), std::nullopt);
}

}  // namespace
