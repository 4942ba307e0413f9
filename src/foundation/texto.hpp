// Text services shared by the whole program: name normalisation, title cleaning, name
// similarity and full Unicode upper case. All texts are UTF-8.
//
// Names written wholly in other scripts. `normalizar` keeps only a-z and 0-9, so a name such as
// "きのこ帝国", "Кино" or "Χάρις" normalises to an empty text: every such artist would share one
// cache key and any two of them would look identical (similarity 1). Keys and comparisons
// therefore go through `forma`, which is `normalizar` whenever that leaves something, and
// otherwise falls back to a form that keeps the other scripts apart:
//   1. the letters, combining marks and digits of the text after NFKC and full lower case
//      (marks stay, so と/ど or и/й remain different; punctuation and blanks go, as for Latin);
//   2. failing that (a name of symbols only, such as "!!!"), the text after NFKC and full lower
//      case without white space, with "%" and "|" percent-escaped so that "|" can still
//      separate the parts of a cache key.
// The three kinds never collide: the first holds only a-z/0-9, the second at least one letter,
// mark or digit outside a-z/0-9, the third none of them. A name with any Latin letter or digit
// left after normalising is therefore keyed and compared exactly as `normalizar` and the plain
// ratio give, and a Latin name never matches a name in another script (their ratio is 0).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace texto {

// Least similarity between an asked artist and a catalogue's artist for a candidate to count.
inline constexpr double MIN_ARTISTA = 0.72;

// NFKD, combining marks (canonical combining class != 0) dropped, full lower case, and only
// a-z and 0-9 kept. "Señor Café" -> "senorcafe", "AC/DC" -> "acdc".
std::string normalizar(std::string_view s);

// The key/comparison form described above: `normalizar` when not empty, else the fallback.
std::string forma(std::string_view s);

// Accent-free form used for comparing and keying country and artist names: NFKD, combining
// marks dropped, full lower case, white space trimmed at both ends (other characters kept).
std::string sin_acentos(std::string_view s);

// Album/track title cleaning: typographic quotes straightened or removed, then every
// "(Deluxe ...)", "[Remastered ...]", "(2009 Remaster)"-style part removed (case-insensitive),
// trimmed. "(Super Deluxe Edition)" or "(Live)" stay: the word must follow the bracket.
std::string limpiar_titulo(std::string_view t);

// Gestalt pattern-matching (Ratcliff/Obershelp) ratio 2M/T of two UTF-8 texts compared
// character by character (code points), without any normalisation. Of equally long common
// blocks the one starting first in `a`, then first in `b`, is taken. When `b` has 200 or more
// characters, characters occurring in it more than len(b)/100 + 1 times are left out of the
// search for the longest block, which is then extended across them wherever `a` and `b` agree
// (so a long text still matches itself wholly). Two empty texts give 1.
double ratio(std::string_view a, std::string_view b);

// Similarity of two names: `ratio` of their `forma`s (so, for names with Latin letters or
// digits, the ratio of their normalised forms). From 0 to 1.
double sim(std::string_view a, std::string_view b);

// Full Unicode upper case: "Países Bajos" -> "PAÍSES BAJOS", "ß" -> "SS".
std::string mayusculas(std::string_view s);

// White space (Unicode) trimmed at both ends.
std::string sin_blancos_extremos(std::string_view s);

// `s` with its %XX escapes undone (addresses, bus addresses, form fields), and with
// `mas_es_espacio` (form encoding) '+' as a space. A '%' without two hexadecimal digits after it
// stays as it is.
std::string sin_escapes(std::string_view s, bool mas_es_espacio = false);

// The same, for text that must be well formed (a file's path): nothing when a '%' lacks its two
// hexadecimal digits or the result holds a NUL character.
std::optional<std::string> sin_escapes_estricto(std::string_view s);

}  // namespace texto
