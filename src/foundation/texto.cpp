/*
 * Reduces titles and names to comparable forms and measures how alike two strings are. Text comes
 * in as UTF-8, is worked on as ICU UTF-16 strings, or as code points when measured, and goes out
 * as UTF-8. `sim` joins the two halves: `forma` builds a key for each side, then `ratio` takes the
 * longest common block again and again from what remains on both sides of the last one. Case
 * changes use the root locale, so results do not vary with the user's language.
 */
#include "foundation/texto.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace texto {

namespace {

using icu::UnicodeString;

UnicodeString de_utf8(std::string_view s) {
    return UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string a_utf8(const UnicodeString& u) {
    std::string r;
    u.toUTF8String(r);
    return r;
}

// When ICU reports an error the text comes back as it was, so callers go on with unnormalized text
// instead of failing.
UnicodeString normalizada(const UnicodeString& u, bool compatibilidad_compuesta) {
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* n = compatibilidad_compuesta ? icu::Normalizer2::getNFKCInstance(e)
                                                         : icu::Normalizer2::getNFKDInstance(e);
    if (U_FAILURE(e)) return u;
    UnicodeString r = n->normalize(u, e);
    return U_FAILURE(e) ? u : r;
}

// NFKD, combining marks (ccc != 0) dropped, full lower case.
UnicodeString sin_marcas_minusculas(std::string_view s) {
    // Decomposing must come first: a composed "é" has combining class 0 and would pass the filter
    // whole, while as "e" plus U+0301 it loses only the accent.
    const UnicodeString d = normalizada(de_utf8(s), false);
    UnicodeString r;
    for (int32_t i = 0; i < d.length();) {
        const UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        if (u_getCombiningClass(c) == 0) r.append(c);
    }
    return r.toLower(icu::Locale::getRoot());
}

bool es_blanco(UChar32 c) {
    return u_isspace(c) || u_isUWhiteSpace(c);
}

UnicodeString sin_blancos_extremos_u(const UnicodeString& u) {
    int32_t ini = 0, fin = u.length();
    while (ini < fin && es_blanco(u.char32At(ini))) ini += U16_LENGTH(u.char32At(ini));
    while (fin > ini) {
        // Steps back a whole code point, so a surrogate pair at the end is never split.
        const int32_t prev = u.moveIndex32(fin, -1);
        if (!es_blanco(u.char32At(prev))) break;
        fin = prev;
    }
    return UnicodeString(u, ini, fin - ini);
}

bool letra_marca_o_cifra(UChar32 c) {
    const int32_t m = U_GET_GC_MASK(c);
    return (m & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// One element per code point, so that a character outside the BMP weighs as much in `ratio` as a
// plain letter.
std::u32string a_u32(std::string_view s) {
    const UnicodeString u = de_utf8(s);
    std::u32string r;
    r.reserve(static_cast<size_t>(u.length()));
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        r.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return r;
}

struct Bloque {
    size_t i, j, largo;
};

// Longest common block of a[alo,ahi) and b[blo,bhi): searched among the characters indexed in
// `b2j` (earliest in a, then earliest in b, among equals), then extended on both sides across
// the equal characters left out of the index, so that a popular character never cuts a block.
Bloque mas_largo(const std::u32string& a, const std::u32string& b,
                 const std::unordered_map<char32_t, std::vector<size_t>>& b2j, size_t alo,
                 size_t ahi, size_t blo, size_t bhi) {
    // With no match this start stays, with length 0, and the forward extension below can still
    // count an equal prefix made of unindexed characters.
    Bloque mejor{alo, blo, 0};
    // `j2len` maps a position j in b to the length of the common run ending at j and at the
    // previous character of a. For a = "xab" and b = "ab", i = 1 stores 1 at j = 0; i = 2 finds it
    // and stores 2 at j = 1, giving the block {1, 0, 2}.
    std::unordered_map<size_t, size_t> j2len, nuevo;
    for (size_t i = alo; i < ahi; ++i) {
        nuevo.clear();
        const auto it = b2j.find(a[i]);
        if (it != b2j.end()) {
            for (const size_t j : it->second) {
                if (j < blo) continue;
                // Positions were indexed in ascending order, so the rest lie beyond the range too.
                if (j >= bhi) break;
                const auto previo = j > 0 ? j2len.find(j - 1) : j2len.end();
                const size_t k = (previo == j2len.end() ? 0 : previo->second) + 1;
                nuevo[j] = k;
                // The strict comparison keeps the earliest block among equals.
                if (k > mejor.largo) mejor = {i + 1 - k, j + 1 - k, k};
            }
        }
        j2len.swap(nuevo);
    }
    while (mejor.i > alo && mejor.j > blo && a[mejor.i - 1] == b[mejor.j - 1]) {
        --mejor.i;
        --mejor.j;
        ++mejor.largo;
    }
    while (mejor.i + mejor.largo < ahi && mejor.j + mejor.largo < bhi &&
           a[mejor.i + mejor.largo] == b[mejor.j + mejor.largo])
        ++mejor.largo;
    return mejor;
}

}  // namespace

// Keeps only ASCII letters and digits: "Beyoncé!" gives "beyonce", and a title wholly in another
// script gives an empty string. Going by UTF-16 unit is enough, as no surrogate falls in those
// ranges.
std::string normalizar(std::string_view s) {
    const UnicodeString u = sin_marcas_minusculas(s);
    std::string r;
    for (int32_t i = 0; i < u.length(); ++i) {
        const char16_t c = u.charAt(i);
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) r.push_back(static_cast<char>(c));
    }
    return r;
}

std::string forma(std::string_view s) {
    std::string r = normalizar(s);
    if (!r.empty()) return r;
    // Reached when no ASCII letter or digit is left. Letters, marks and digits of other scripts
    // then form the key, and symbols count only when there are none of those. As "|" is escaped,
    // it never appears raw in a key: "+|" becomes "+%7C".
    const UnicodeString c = normalizada(de_utf8(s), true).toLower(icu::Locale::getRoot());
    UnicodeString letras, simbolos;
    for (int32_t i = 0; i < c.length();) {
        const UChar32 ch = c.char32At(i);
        i += U16_LENGTH(ch);
        if (letra_marca_o_cifra(ch)) {
            letras.append(ch);
        } else if (ch == u'%') {
            simbolos.append(u"%25");
        } else if (ch == u'|') {
            simbolos.append(u"%7C");
        } else if (!es_blanco(ch)) {
            simbolos.append(ch);
        }
    }
    return a_utf8(letras.isEmpty() ? simbolos : letras);
}

std::string sin_acentos(std::string_view s) {
    return a_utf8(sin_blancos_extremos_u(sin_marcas_minusculas(s)));
}

std::string sin_blancos_extremos(std::string_view s) {
    return a_utf8(sin_blancos_extremos_u(de_utf8(s)));
}

std::string limpiar_titulo(std::string_view t) {
    UnicodeString u;
    const UnicodeString entrada = de_utf8(t);
    for (int32_t i = 0; i < entrada.length(); ++i) {
        const char16_t c = entrada.charAt(i);
        // Opening single quotes and both double curly quotes are dropped, while U+2019 becomes a
        // plain apostrophe because it also serves inside words.
        if (c == 0x2018 || c == 0x201C || c == 0x201D) continue;
        u.append(c == 0x2019 ? char16_t(u'\'') : c);
    }
    u = sin_blancos_extremos_u(u);

    // One compiled pattern for the process; a RegexMatcher is cheap to make from it.
    static const std::unique_ptr<icu::RegexPattern> patron = [] {
        UErrorCode e = U_ZERO_ERROR;
        // The keyword must come right after the bracket, or after a four-digit year for
        // "remaster": "Song (Deluxe Edition) [2011 Remaster]" becomes "Song", but "Song (Live
        // Bonus)" stays whole.
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            UnicodeString(u"\\s*[\\(\\[](deluxe|remaster\\w*|anniversary|edition|expanded|bonus|"
                          u"reissue|\\d{4} remaster\\w*)[^\\)\\]]*[\\)\\]]"),
            UREGEX_CASE_INSENSITIVE, e));
        if (U_FAILURE(e)) p.reset();
        return p;
    }();
    if (patron) {
        UErrorCode e = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(patron->matcher(u, e));
        if (U_SUCCESS(e)) {
            UnicodeString r = m->replaceAll(UnicodeString(), e);
            if (U_SUCCESS(e)) u = r;
        }
    }
    // Trimmed again because a bracket removed from the start leaves the blank that followed it.
    return a_utf8(sin_blancos_extremos_u(u));
}

// Twice the matched characters over the total length: "abcd" and "bcde" share "bcd", so 2 * 3 / 8
// = 0.75. The index is built from `sb` alone, so swapping the arguments can change the result.
double ratio(std::string_view sa, std::string_view sb) {
    const std::u32string a = a_u32(sa), b = a_u32(sb);
    const size_t total = a.size() + b.size();
    if (total == 0) return 1.0;

    std::unordered_map<char32_t, std::vector<size_t>> b2j;
    for (size_t j = 0; j < b.size(); ++j) b2j[b[j]].push_back(j);
    if (b.size() >= 200) {
        // In a long `b`, frequent characters leave the index to keep the search short. At 200
        // characters the cap is 3, so one that occurs four times can only extend a block.
        const size_t tope = b.size() / 100 + 1;
        std::erase_if(b2j, [tope](const auto& par) { return par.second.size() > tope; });
    }

    size_t coincidencias = 0;
    std::vector<std::array<size_t, 4>> pendientes{{0, a.size(), 0, b.size()}};
    while (!pendientes.empty()) {
        const auto [alo, ahi, blo, bhi] = pendientes.back();
        pendientes.pop_back();
        const Bloque m = mas_largo(a, b, b2j, alo, ahi, blo, bhi);
        if (m.largo == 0) continue;
        coincidencias += m.largo;
        // A side is searched only if both strings have characters left there. Blocks therefore
        // keep the same order in both strings and never overlap.
        if (alo < m.i && blo < m.j) pendientes.push_back({alo, m.i, blo, m.j});
        if (m.i + m.largo < ahi && m.j + m.largo < bhi)
            pendientes.push_back({m.i + m.largo, ahi, m.j + m.largo, bhi});
    }
    return 2.0 * static_cast<double>(coincidencias) / static_cast<double>(total);
}

// Two texts whose keys are both empty, such as blank ones, score 1.0; a caller that must not match
// them has to check first.
double sim(std::string_view a, std::string_view b) {
    return ratio(forma(a), forma(b));
}

// Full case mapping can lengthen the text: "ß" becomes "SS".
std::string mayusculas(std::string_view s) {
    UnicodeString u = de_utf8(s);
    return a_utf8(u.toUpper(icu::Locale::getRoot()));
}

}  // namespace texto
