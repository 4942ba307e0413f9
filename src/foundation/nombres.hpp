// File names built from outside text (artists, albums, tracks, cache keys, configuration
// values). A file system bounds one name, not its characters: 255 bytes on Linux, 255 UTF-16
// units on Windows. A Japanese, Thai or Indic character takes 3 bytes and an emoji 4, so a name
// of a few dozen characters can pass the limit; every name we build goes through `acotar`.
//
// A cut never splits a user-perceived character (a grapheme cluster: a letter with its marks,
// a Hangul syllable, a flag, an emoji sequence), and what follows the cut part (a stamp, the
// extension) is kept whole. Where cutting could make two names equal, a short hash of the whole
// text is kept in the name.
//
// Whatever the system, a name whose stem is a Windows device name ("con", "nul", "com1", ...)
// gets a suffix, so that a folder of names stays usable when it is carried to the other system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nombres {

// What a file system counts in a name.
enum class Medida { bytes, utf16 };

// Most units a name may hold, on both systems.
inline constexpr std::size_t LIMITE = 255;

// How the system the program runs on counts: bytes on Linux, UTF-16 units on Windows.
Medida medida_del_sistema();

// Windows' MAX_PATH without its terminating NUL. The wallpaper calls take no longer path, and
// neither do the programs a user opens the files with unless long paths are turned on.
inline constexpr std::size_t MAX_RUTA_WINDOWS = 259;
// Fewest units a name is given however deep its folder: room for a stamp, an extension and a hash.
inline constexpr std::size_t PISO = 64;

// Most units a name may hold in a folder whose path measures `carpeta` units, so that the whole
// path (with the separator) stays within `maximo_ruta`: LIMITE when that leaves more, never less
// than PISO.
std::size_t limite_en_carpeta(std::size_t carpeta, std::size_t maximo_ruta);

// Most units a name built by the program may hold on this system: LIMITE on Linux; on Windows
// also what keeps the whole path within MAX_RUTA_WINDOWS in the deepest of the program's folders
// (wallpapers, curated files, caches, data).
std::size_t limite_del_sistema();

// Size of a UTF-8 text in units of `m` (a malformed byte counts as at most one unit).
std::size_t largo(std::string_view texto, Medida m);

// The longest prefix of `texto` that ends on a code point boundary and measures at most `limite`
// units of `m`. For names nobody reads (temporaries): it needs no text services, so that what
// only writes files (the log, in every process) does not load them.
std::string cortar_en_punto(std::string_view texto, std::size_t limite, Medida m);

// The longest prefix of `texto` that ends on a grapheme-cluster boundary and measures at most
// `limite` units of `m`; `texto` itself when it fits.
std::string cortar(std::string_view texto, std::size_t limite, Medida m);

// Whether a character may stand in a file name: control characters, bidirectional controls,
// other invisible format characters and noncharacters may not. The joiners that emoji
// sequences and some scripts need (ZWJ, ZWNJ, tag characters) may.
bool admisible(char32_t c);

// `texto` without the characters that `admisible` refuses.
std::string sin_invisibles(std::string_view texto);

// Whether `nombre` names a device on Windows: its stem (up to the first dot, trailing blanks
// ignored) is CON, PRN, AUX, NUL, COM0-COM9 or LPT0-LPT9 (also with a superscript ¹ ² ³), in
// any letter case.
bool es_dispositivo(std::string_view nombre);

// Short hash of a text: the first 10 hexadecimal digits of its SHA-256.
std::string huella(std::string_view texto);

// The file name `cuerpo` + `cola` within `limite` units. `cola` (a stamp, the extension) is
// kept whole; `cuerpo` is kept whole when the name fits and when it has at most `maximo_cuerpo`
// code points, else cut at a grapheme boundary (trailing blanks dropped) and followed by "~" and
// the `huella` of the whole `cuerpo`, so that two bodies cut alike still give two names. A
// device name gets "_" after its stem.
std::string acotar(std::string_view cuerpo, std::string_view cola,
                   std::size_t maximo_cuerpo = LIMITE, Medida m = medida_del_sistema(),
                   std::size_t limite = limite_del_sistema());

}  // namespace nombres
