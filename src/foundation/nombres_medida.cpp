// How long a name is, and a cut at a code point, without the text services: UTF-8 tells where a
// code point starts by its bytes alone (a continuation byte is 10xxxxxx) and how many UTF-16
// units it takes by its first byte (four-byte forms need two).
#include "foundation/nombres.hpp"

namespace nombres {

namespace {

bool empieza_punto(unsigned char b) {
    return (b & 0xC0) != 0x80;
}

// UTF-16 units of the code point that starts with `primero`.
std::size_t unidades(unsigned char primero) {
    return primero >= 0xF0 ? 2 : 1;
}

}  // namespace

std::size_t largo(std::string_view texto, Medida m) {
    if (m == Medida::bytes) return texto.size();
    std::size_t n = 0;
    for (const char c : texto)
        if (empieza_punto(static_cast<unsigned char>(c)))
            n += unidades(static_cast<unsigned char>(c));
    return n;
}

std::string cortar_en_punto(std::string_view texto, std::size_t limite, Medida m) {
    std::size_t medido = 0;
    for (std::size_t i = 0; i < texto.size();) {
        std::size_t fin = i + 1;
        while (fin < texto.size() && !empieza_punto(static_cast<unsigned char>(texto[fin]))) ++fin;
        medido += m == Medida::bytes ? fin - i : unidades(static_cast<unsigned char>(texto[i]));
        if (medido > limite) return std::string(texto.substr(0, i));
        i = fin;
    }
    return std::string(texto);
}

}  // namespace nombres
