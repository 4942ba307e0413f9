/*
 * Builds file names that fit a limit counted in bytes or UTF-16 units. `acotar` measures the tail
 * first, keeps the body if it fits beside it, and otherwise cuts the body and adds a hash of the
 * whole of it; device names are altered last. Cutting measures the UTF-8 text first and converts
 * it to ICU's UTF-16 string only when something must go. `acotar` does not filter characters, so a
 * caller that needs that runs `sin_invisibles` itself.
 */
#include "foundation/nombres.hpp"
#include "foundation/resumenes.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "foundation/grafemas.hpp"

namespace nombres {

namespace {

// An emoji such as U+1F600 counts as 2 in UTF-16, a surrogate pair, and as 4 in bytes.
std::size_t unidades(UChar32 c, Medida m) {
    if (m == Medida::utf16) return c > 0xFFFF ? 2 : 1;
    return static_cast<std::size_t>(U8_LENGTH(c));
}

// The prefix of `texto` (in UTF-16, as ICU holds it) that ends on a grapheme boundary, measures
// at most `limite` units and holds at most `maximo_cp` code points; its length in UTF-16 units.
int32_t prefijo(const icu::UnicodeString& u, std::size_t limite, Medida m, std::size_t maximo_cp) {
    const grafemas::Iterador iterador = grafemas::iterador();
    icu::BreakIterator* it = iterador.get();
    std::size_t medido = 0, puntos = 0;
    int32_t cabe = 0;
    if (!it) {
        // Without the iterator (no ICU data): whole code points at least.
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
            medido += unidades(u.char32At(i), m);
            if (medido > limite || ++puntos > maximo_cp) break;
            cabe = u.moveIndex32(i, 1);
        }
        return cabe;
    }
    it->setText(u);
    for (int32_t a = it->first(), b = it->next(); b != icu::BreakIterator::DONE;
         a = b, b = it->next()) {
        // A whole cluster is measured before the limits are tested, and `cabe` moves only once it
        // fits. An "e" with a combining acute takes 1 + 2 bytes, so a limit of 2 keeps neither.
        for (int32_t i = a; i < b; i = u.moveIndex32(i, 1)) {
            medido += unidades(u.char32At(i), m);
            ++puntos;
        }
        if (medido > limite || puntos > maximo_cp) break;
        cabe = b;
    }
    return cabe;
}

std::string utf8(const icu::UnicodeString& u) {
    std::string s;
    u.toUTF8String(s);
    return s;
}

// Whether a text is already within both bounds, without building anything.
bool cabe_entero(std::string_view texto, std::size_t limite, Medida m, std::size_t maximo_cp) {
    // A code point takes at least one byte, and never more UTF-16 units than bytes, so a small
    // enough byte count settles both bounds without decoding.
    if (texto.size() <= limite && texto.size() <= maximo_cp) return true;
    std::size_t medido = 0, puntos = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(texto.size());) {
        UChar32 c = 0;
        U8_NEXT(texto.data(), i, static_cast<int32_t>(texto.size()), c);
        medido += c < 0 ? 3 : unidades(c, m);  // malformed bytes become U+FFFD
        if (medido > limite || ++puntos > maximo_cp) return false;
    }
    return true;
}

std::string recortar_en(std::string_view texto, std::size_t limite, Medida m,
                        std::size_t maximo_cp) {
    // A text that fits is returned byte for byte; only one that must be cut goes through UTF-16
    // and back.
    if (cabe_entero(texto, limite, m, maximo_cp)) return std::string(texto);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())));
    return utf8(u.tempSubString(0, prefijo(u, limite, m, maximo_cp)));
}

char mayuscula(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string cortar(std::string_view texto, std::size_t limite, Medida m) {
    // The largest size_t stands for no bound on code points.
    return recortar_en(texto, limite, m, static_cast<std::size_t>(-1));
}

bool admisible(char32_t c) {
    const auto u = static_cast<UChar32>(c);
    // Tested first because these are format characters themselves, which the category test below
    // would refuse.
    if (c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F)) return true;
    const int8_t tipo = u_charType(u);
    return tipo != U_CONTROL_CHAR && tipo != U_FORMAT_CHAR && tipo != U_SURROGATE &&
           tipo != U_UNASSIGNED && !u_hasBinaryProperty(u, UCHAR_BIDI_CONTROL) &&
           !u_hasBinaryProperty(u, UCHAR_NONCHARACTER_CODE_POINT);
}

std::string sin_invisibles(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    for (int32_t i = 0; i < static_cast<int32_t>(texto.size());) {
        const int32_t antes = i;
        UChar32 c = 0;
        U8_NEXT(texto.data(), i, static_cast<int32_t>(texto.size()), c);
        // Malformed bytes are dropped along with the refused characters; what stays is copied from
        // the source bytes, not encoded again.
        if (c < 0 || !admisible(static_cast<char32_t>(c))) continue;
        out.append(
            texto.substr(static_cast<std::size_t>(antes), static_cast<std::size_t>(i - antes)));
    }
    return out;
}

bool es_dispositivo(std::string_view nombre) {
    // Without a dot, `find` gives npos and the whole name is the stem. "con.tar.gz" gives "con",
    // and "nul .txt" gives "nul" once its blank is gone.
    std::string_view tallo = nombre.substr(0, nombre.find('.'));
    while (!tallo.empty() && tallo.back() == ' ') tallo.remove_suffix(1);
    std::string t;
    for (const char c : tallo) t += mayuscula(c);
    if (t == "CON" || t == "PRN" || t == "AUX" || t == "NUL") return true;
    if (t.size() < 4 || (t.rfind("COM", 0) != 0 && t.rfind("LPT", 0) != 0)) return false;
    // Exactly one digit may follow, so "COM1" is a device and "COM10" is not. The superscripts
    // take two bytes in UTF-8, hence the comparison as strings.
    const std::string_view cifra = std::string_view(t).substr(3);
    return (cifra.size() == 1 && cifra[0] >= '0' && cifra[0] <= '9') || cifra == "\u00B9" ||
           cifra == "\u00B2" || cifra == "\u00B3";
}

std::string huella(std::string_view texto) {
    const auto d = resumenes::sha256(texto);
    const std::size_t n = d.size();
    static const char* HEX = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, so five bytes make the ten.
    for (std::size_t i = 0; i < 5 && i < n; ++i) {
        out += HEX[d[i] >> 4];
        out += HEX[d[i] & 15];
    }
    return out;
}

std::string acotar(std::string_view cuerpo, std::string_view cola, std::size_t maximo_cuerpo,
                   Medida m, std::size_t limite) {
    const std::size_t de_cola = largo(cola, m);
    std::string nombre;
    // The first test also guards the subtraction, which would wrap to a huge limit if the tail
    // alone were longer than `limite`.
    if (de_cola <= limite && cabe_entero(cuerpo, limite - de_cola, m, maximo_cuerpo)) {
        nombre = std::string(cuerpo) + std::string(cola);
    } else {
        const std::string marca = "~" + huella(cuerpo);
        // The marker is ASCII, 11 units in either measure: with a limit of 255 and the tail
        // ".jpg", the body gets 255 - 4 - 11 = 240. When nothing is left, the name is marker and
        // tail alone.
        const std::size_t resto =
            limite > de_cola + marca.size() ? limite - de_cola - marca.size() : 0;
        std::string corto = recortar_en(cuerpo, resto, m, maximo_cuerpo);
        while (!corto.empty() && corto.back() == ' ') corto.pop_back();
        nombre = corto + marca + std::string(cola);
    }
    // Goes before the first dot, or at the end when there is none: "con.jpg" becomes "con_.jpg".
    if (es_dispositivo(nombre)) nombre.insert(std::min(nombre.find('.'), nombre.size()), "_");
    return nombre;
}

std::size_t limite_en_carpeta(std::size_t carpeta, std::size_t maximo_ruta) {
    // Compared as a sum because the unsigned difference would wrap for a deep folder. With a
    // maximum of 259, a folder of 100 leaves 158, while one of 200 gets PISO.
    if (carpeta + 1 + PISO >= maximo_ruta) return PISO;
    return std::min(LIMITE, maximo_ruta - carpeta - 1);
}

}  // namespace nombres
