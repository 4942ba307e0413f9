// Letter-spaced text: measuring and drawing with spacing between clusters (laid out in visual
// order and shaped, see imagen/tipografia.hpp), shrinking to fit, truncating with "...", and
// splitting the footer into lines.
#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "foundation/grafemas.hpp"
#include "foundation/texto.hpp"
#include "rendering/generar_fondos.hpp"

namespace generar_fondos {

std::vector<std::string> caracteres(std::string_view texto) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < texto.size();) {
        const unsigned char c = static_cast<unsigned char>(texto[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 1;
        n = std::min(n, texto.size() - i);
        out.emplace_back(texto.substr(i, n));
        i += n;
    }
    return out;
}

double ancho_ls(std::string_view texto, const imagen::Fuente& fuente, double ls) {
    return fuente.ancho_espaciado(texto, ls);
}

void dibujar_ls(imagen::Imagen& img, double x, double y, std::string_view texto,
                const imagen::Fuente& fuente, imagen::Color fill, double ls) {
    fuente.dibujar_espaciado(img, x, y, texto, fill, ls);
}

imagen::Fuente encoger(std::string_view texto, const ArchivoFuente& fuente, int tam_ini,
                       int tam_min, double ls, double ancho_max) {
    for (int tam = tam_ini; tam > tam_min; tam -= 2) {
        imagen::Fuente f = cargar_fuente(fuente, tam);
        if (ancho_ls(texto, f, ls) <= ancho_max) return f;
    }
    return cargar_fuente(fuente, tam_min);
}

namespace {

// The longest prefix of `cs` (at least nothing) that fits with "..." after it, by `ancho`.
template <class Ancho>
std::size_t prefijo_que_cabe(std::size_t total, double ancho_max, Ancho&& ancho) {
    std::size_t n = total;
    while (n > 0) {
        --n;
        if (n == 0 || ancho(n) <= ancho_max) break;
    }
    return n;
}

}  // namespace

std::vector<std::string> grafemas(std::string_view texto) {
    const grafemas::Iterador iterador = grafemas::iterador();
    icu::BreakIterator* it = iterador.get();
    if (!it) return caracteres(texto);
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())));
    it->setText(u);
    std::vector<std::string> out;
    for (int32_t a = it->first(), b = it->next(); b != icu::BreakIterator::DONE;
         a = b, b = it->next()) {
        std::string g;
        u.tempSubStringBetween(a, b).toUTF8String(g);
        out.push_back(std::move(g));
    }
    return out;
}

std::string recortar(std::string_view texto, const imagen::Fuente& fuente, double ls,
                     double ancho_max) {
    if (ancho_ls(texto, fuente, ls) <= ancho_max) return std::string(texto);
    // Cut between user-perceived characters only, and judged by the width of what is drawn: the
    // first `k` characters with "..." after them, laid out whole.
    const std::vector<std::string> cs = grafemas(texto);
    const auto dibujado = [&](std::size_t k) {
        std::string t;
        for (std::size_t i = 0; i < k; ++i) t += cs[i];
        return ancho_ls(t + "...", fuente, ls);
    };
    std::size_t n = 0;
    if (!imagen::necesita_composicion(texto)) {
        // Characters that stand alone: the sum of their own advances and the spacing finds the
        // cut without laying out every candidate; the drawn width then settles it (a flag or a
        // skin-toned emoji is one picture, narrower than its parts).
        std::vector<double> suma(cs.size() + 1, 0.0);
        for (std::size_t i = 0; i < cs.size(); ++i) suma[i + 1] = suma[i] + fuente.avance(cs[i]);
        const double puntos = 3 * fuente.avance(".");
        n = prefijo_que_cabe(cs.size(), ancho_max, [&](std::size_t k) {
            return suma[k] + puntos + ls * static_cast<double>(k + 2);
        });
        while (n > 0 && dibujado(n) > ancho_max) --n;
        while (n + 1 < cs.size() && dibujado(n + 1) <= ancho_max) ++n;
    } else {
        // Joined or right-to-left text: a shorter text can join and order differently, so each
        // candidate is laid out whole.
        n = prefijo_que_cabe(cs.size(), ancho_max, dibujado);
    }
    while (n > 0 && (cs[n - 1] == " " || cs[n - 1] == "," || cs[n - 1] == "-")) --n;
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += cs[i];
    return out + "...";
}

std::vector<std::string> repartir_pie(const std::vector<std::string>& partes,
                                      const imagen::Fuente& fuente, double espaciado,
                                      double ancho_max) {
    static const std::string SEP = "   /   ";
    std::vector<std::string> mayus;
    for (const auto& p : partes) mayus.push_back(texto::mayusculas(p));
    auto unir = [](const std::vector<std::string>& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? SEP : "") + v[i];
        return s;
    };
    std::vector<std::string> lineas;
    const std::string todo = unir(mayus);
    if (ancho_ls(todo, fuente, espaciado) <= ancho_max) {
        lineas.push_back(todo);
    } else {
        std::vector<std::string> actual;
        for (const auto& p : mayus) {
            std::vector<std::string> prueba = actual;
            prueba.push_back(p);
            if (!actual.empty() && ancho_ls(unir(prueba), fuente, espaciado) > ancho_max) {
                lineas.push_back(unir(actual));
                actual = {p};
            } else {
                actual = std::move(prueba);
            }
        }
        lineas.push_back(unir(actual));
    }
    for (auto& l : lineas) l = recortar(l, fuente, espaciado, ancho_max);
    return lineas;
}

}  // namespace generar_fondos
