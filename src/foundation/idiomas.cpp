/*
 * Serves texts by language and key from JSON catalogues, fills in their `%s` and `%d` markers, and
 * checks the catalogues against the RESPALDO one. `t` and `t_con` look in the language asked for,
 * then in RESPALDO, then settle for the key itself. Their lookups go through `textos`, which finds
 * or creates the entry under the table's mutex and reads its file outside it. `usar_carpeta` makes
 * later lookups read from another folder.
 */
#include "foundation/idiomas.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/rutas.hpp"

namespace idiomas {

namespace fs = std::filesystem;

namespace {

// One language's catalogue: created under the table lock, filled exactly once outside it, so
// a slow first read of one language does not hold up lookups in another.
struct Entrada {
    std::string codigo;
    fs::path archivo;
    std::once_flag una;
    Catalogo datos = Catalogo::object();
};

// `cerrojo` guards the other fields. Entries sit behind unique_ptr because a once_flag cannot be
// moved and references to `datos` must survive the growth of the vectors.
struct Tabla {
    std::mutex cerrojo;
    std::optional<fs::path> carpeta;
    std::vector<std::unique_ptr<Entrada>> cargadas;  // in the order first asked for
    // Catalogues forgotten by `usar_carpeta`; kept so references handed out never dangle.
    std::vector<std::unique_ptr<Entrada>> retiradas;
};

Tabla& tabla() {
    static Tabla t;
    return t;
}

// The caller must hold `cerrojo`. The mutex is not recursive, so `textos` could not call `carpeta`
// for this while holding it.
fs::path carpeta_sin_cerrojo(const Tabla& t) {
    if (t.carpeta) return *t.carpeta;
    return rutas::carpeta_del_programa() / "idiomas";
}

Catalogo leer_catalogo(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    if (!f) return Catalogo::object();
    std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return Catalogo::object();
    Catalogo c = Catalogo::parse(contenido, nullptr, /*allow_exceptions=*/false);
    // Text that does not parse comes back discarded, which is not an object either. A missing,
    // unreadable or malformed file thus gives an empty catalogue, and lookups fall through to the
    // next source.
    if (!c.is_object()) return Catalogo::object();
    return c;
}

// The text of a key, when the catalogue holds it as text (null or other values count as absent).
std::optional<std::string> texto_en(const Catalogo& c, std::string_view clave) {
    auto it = c.find(clave);
    if (it == c.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Python-like `str()` of a real number: shortest round-trip digits, ".0" on whole numbers.
std::string real_a_texto(double v) {
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, ec == std::errc() ? fin : buf);
    // 3.0 comes out of to_chars as `3` and becomes `3.0`; 0.5 and 1e+20 already read as reals. The
    // finite test keeps `inf` and `nan` bare.
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::optional<std::string> como_texto(const Valor& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
    return real_a_texto(std::get<double>(v));
}

std::optional<std::string> como_entero(const Valor& v) {
    if (auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) return std::nullopt;
        // Cuts toward zero: 2.9 gives `2`, and -0.4 gives `-0`, turned into `0` below. A value
        // with more digits than `buf` holds, such as 1e70, gives nothing.
        double truncado = std::trunc(*d);
        char buf[64];
        auto [fin, ec] =
            std::to_chars(buf, buf + sizeof buf, truncado, std::chars_format::fixed, 0);
        if (ec != std::errc()) return std::nullopt;
        std::string s(buf, fin);
        return s == "-0" ? "0" : s;
    }
    return std::nullopt;
}

bool solo_blancos(std::string_view s) {
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        // A negative `c` marks malformed UTF-8, which counts as content. Empty text never enters
        // the loop and counts as blank.
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

// A list written as "['a', 'b']".
std::string lista(const std::vector<std::string>& items, size_t maximo) {
    std::string s = "[";
    for (size_t i = 0; i < items.size() && i < maximo; ++i) {
        if (i) s += ", ";
        s += '\'';
        for (char c : items[i]) {
            if (c == '\\' || c == '\'') s += '\\';
            s += c;
        }
        s += '\'';
    }
    return s + "]";
}

std::string texto_o_vacio(const nlohmann::ordered_json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace

fs::path carpeta() {
    Tabla& t = tabla();
    std::lock_guard<std::mutex> l(t.cerrojo);
    return carpeta_sin_cerrojo(t);
}

void usar_carpeta(const fs::path& nueva) {
    Tabla& t = tabla();
    std::lock_guard<std::mutex> l(t.cerrojo);
    t.carpeta = nueva;
    // Moving the pointers leaves the entries where they are, so references handed out, and a first
    // read under way in another thread, go on undisturbed.
    for (auto& e : t.cargadas) t.retiradas.push_back(std::move(e));
    t.cargadas.clear();
}

const Catalogo& textos(std::string_view idioma) {
    Tabla& t = tabla();
    Entrada* entrada = nullptr;
    {
        std::lock_guard<std::mutex> l(t.cerrojo);
        for (auto& e : t.cargadas) {
            if (e->codigo == idioma) entrada = e.get();
        }
        if (!entrada) {
            auto nueva = std::make_unique<Entrada>();
            nueva->codigo = std::string(idioma);
            nueva->archivo = carpeta_sin_cerrojo(t) / (nueva->codigo + ".json");
            entrada = t.cargadas.emplace_back(std::move(nueva)).get();
        }
    }
    // Threads that ask for the same language wait here for the one that reads. After that `datos`
    // is not written again, so it can be read without the lock. A file that could not be read
    // stays an empty catalogue until `usar_carpeta` forgets it.
    std::call_once(entrada->una, [entrada] { entrada->datos = leer_catalogo(entrada->archivo); });
    return entrada->datos;
}

std::vector<std::string> cargados() {
    Tabla& t = tabla();
    std::lock_guard<std::mutex> l(t.cerrojo);
    // A language is listed once it has been asked for, even if its file is missing.
    std::vector<std::string> codigos;
    for (const auto& e : t.cargadas) codigos.push_back(e->codigo);
    return codigos;
}

std::string_view escritura_de(std::string_view idioma) {
    for (const Escritura& e : ESCRITURAS) {
        if (e.codigo == idioma) return e.escritura;
    }
    return "latino";
}

std::string nombre_de(std::string_view idioma) {
    for (const Idioma& i : IDIOMAS) {
        if (i.codigo == idioma) return std::string(i.nombre);
    }
    return std::string(idioma);
}

// Values are taken in order, one per marker, and `%%` gives a plain `%`: `%d de %s` with 3 and `x`
// gives `3 de x`. A lone `%` at the end, another marker type, too few or too many values, or text
// for `%d` give nothing, so that `t_con` can try another template.
std::optional<std::string> rellenar(std::string_view plantilla, const std::vector<Valor>& valores) {
    std::string salida;
    size_t usado = 0;
    for (size_t i = 0; i < plantilla.size(); ++i) {
        const char c = plantilla[i];
        if (c != '%') {
            salida += c;
            continue;
        }
        if (i + 1 >= plantilla.size()) return std::nullopt;
        const char tipo = plantilla[++i];
        if (tipo == '%') {
            salida += '%';
            continue;
        }
        if ((tipo != 's' && tipo != 'd') || usado >= valores.size()) return std::nullopt;
        const Valor& v = valores[usado++];
        std::optional<std::string> puesto = tipo == 's' ? como_texto(v) : como_entero(v);
        if (!puesto) return std::nullopt;
        salida += *puesto;
    }
    if (usado != valores.size()) return std::nullopt;
    return salida;
}

// Keeps the order of the markers, since `rellenar` fills by position: `%s %d` and `%d %s` must
// compare as different.
std::vector<std::string> marcadores(std::string_view texto) {
    std::vector<std::string> m;
    for (size_t i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != '%') continue;
        const char tipo = texto[i + 1];
        if (tipo == 's' || tipo == 'd') m.push_back(std::string{'%', tipo});
        ++i;  // the character after '%' is consumed, so "%%d" holds no marker
    }
    return m;
}

std::string t(std::string_view idioma, std::string_view clave) {
    if (auto s = texto_en(textos(idioma), clave)) return *s;
    if (auto s = texto_en(textos(RESPALDO), clave)) return *s;
    return std::string(clave);
}

std::string t_con(std::string_view idioma, std::string_view clave,
                  const std::vector<Valor>& valores) {
    // Without values nothing is filled, so a `%%` in the text stays doubled.
    if (valores.empty()) return t(idioma, clave);
    if (auto propio = texto_en(textos(idioma), clave)) {
        // A translation whose markers do not fit the values gives way to the RESPALDO text; if
        // that does not fit either, it is returned with its markers unfilled.
        if (auto lleno = rellenar(*propio, valores)) return *lleno;
    }
    const std::string respaldo = texto_en(textos(RESPALDO), clave).value_or(std::string(clave));
    if (auto lleno = rellenar(respaldo, valores)) return *lleno;
    return respaldo;
}

std::vector<std::string> revisar() {
    const Catalogo& ref = textos(RESPALDO);
    // An empty result means that no fault was found, so an unreadable reference has to be reported
    // as one.
    if (ref.empty()) return {"no pude leer " + std::string(RESPALDO) + ".json"};

    std::vector<std::string> fallas;
    for (const Idioma& idioma : IDIOMAS) {
        if (idioma.codigo == RESPALDO) continue;
        const std::string codigo(idioma.codigo);
        const Catalogo& cat = textos(codigo);
        if (cat.empty()) {
            fallas.push_back(codigo + " (" + std::string(idioma.nombre) + "): falta el archivo");
            continue;
        }
        std::vector<std::string> faltan, sobran, vacios;
        for (const auto& [clave, _] : ref.items()) {
            if (!cat.contains(clave)) faltan.push_back(clave);
        }
        for (const auto& [clave, _] : cat.items()) {
            if (!ref.contains(clave)) sobran.push_back(clave);
        }
        if (!faltan.empty()) {
            fallas.push_back(codigo + ": faltan " + std::to_string(faltan.size()) + " claves " +
                             lista(faltan, 4));
        }
        if (!sobran.empty()) fallas.push_back(codigo + ": sobran " + lista(sobran, 4));
        // Compares the keys held by both sides, as missing ones are reported above. A value that
        // is not text counts as having no markers.
        for (const auto& [clave, valor] : ref.items()) {
            auto it = cat.find(clave);
            if (it == cat.end()) continue;
            const auto de_ref = marcadores(texto_o_vacio(valor));
            const auto propios = marcadores(texto_o_vacio(*it));
            if (de_ref != propios) {
                fallas.push_back(codigo + "/" + clave + ": marcadores distintos (" +
                                 lista(de_ref, de_ref.size()) + " vs " +
                                 lista(propios, propios.size()) + ")");
            }
        }
        for (const auto& [clave, valor] : cat.items()) {
            // A null or a number also lands in `vacios`, because `texto_o_vacio` turns it into an
            // empty string.
            if (solo_blancos(texto_o_vacio(valor))) vacios.push_back(clave);
        }
        if (!vacios.empty()) {
            fallas.push_back(codigo + ": " + std::to_string(vacios.size()) + " textos vacios " +
                             lista(vacios, 3));
        }
    }
    return fallas;
}

}  // namespace idiomas
