// The text catalogue: every text the window shows and every word written into a wallpaper, in
// 21 languages. English is the reference: it defines the keys and their placeholders, and is the
// fallback for any key a language lacks or has spoiled. Catalogues are read lazily, one file per
// language on first use, and kept for the life of the process.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace idiomas {

struct Idioma {
    std::string_view codigo;
    std::string_view nombre;  // native name, as the Language menu shows it
};

// Language table, in the order of the window's Language menu.
inline constexpr std::array<Idioma, 21> IDIOMAS{{
    {"en", "English"},          {"es", "Español"},  {"pt", "Português"}, {"fr", "Français"},
    {"de", "Deutsch"},          {"it", "Italiano"}, {"ru", "Русский"},   {"ja", "日本語"},
    {"zh", "简体中文"},         {"ko", "한국어"},   {"pl", "Polski"},    {"nl", "Nederlands"},
    {"tr", "Türkçe"},           {"sv", "Svenska"},  {"cs", "Čeština"},   {"uk", "Українська"},
    {"el", "Ελληνικά"},         {"ro", "Română"},   {"hu", "Magyar"},    {"fi", "Suomi"},
    {"id", "Bahasa Indonesia"},
}};

// The reference language.
inline constexpr std::string_view RESPALDO = "en";

struct Escritura {
    std::string_view codigo;
    std::string_view escritura;
};

// Languages not written in Latin script; the composer picks typefaces with their glyphs.
inline constexpr std::array<Escritura, 6> ESCRITURAS{{
    {"ja", "japones"},
    {"zh", "chino"},
    {"ko", "coreano"},
    {"ru", "cirilico"},
    {"uk", "cirilico"},
    {"el", "griego"},
}};

// One language's key -> text map, in file order (an empty object when the file is missing or
// unreadable). Values are kept as read: a null or non-text value counts as absent in lookups.
using Catalogo = nlohmann::ordered_json;

// A value put into a text: `%s` takes any, `%d` only numbers.
using Valor = std::variant<std::string, long long, double>;

// Folder holding the `xx.json` files. By default `idiomas` beside the executable.
std::filesystem::path carpeta();

// Points the catalogue at another folder and forgets the catalogues loaded so far (tests and the
// developer's check). Texts already handed out stay valid.
void usar_carpeta(const std::filesystem::path& carpeta);

// The catalogue of one language, read from disk on first use and then kept.
const Catalogo& textos(std::string_view idioma);

// Codes of the languages read so far, in the order they were first asked for.
std::vector<std::string> cargados();

// Script word of a language code: from ESCRITURAS, else "latino".
std::string_view escritura_de(std::string_view idioma);

// Native name of a code, or the code itself when it is not in IDIOMAS.
std::string nombre_de(std::string_view idioma);

// Fills `%s` and `%d` markers of a template with values in order; `%%` is a percent sign.
// None when the markers and values do not match one to one, a `%d` gets a text or a non-finite
// number, or the template holds a `%` that starts no marker.
std::optional<std::string> rellenar(std::string_view plantilla, const std::vector<Valor>& valores);

// The `%s` / `%d` markers of a text in order of appearance (`%%` is not a marker).
std::vector<std::string> marcadores(std::string_view texto);

// Text of `clave` in `idioma`, unchanged (no marker is processed). Never fails.
std::string t(std::string_view idioma, std::string_view clave);

// Text of `clave` in `idioma` filled with `valores`; falls back to the reference text, then to the
// key itself, when a catalogue lacks the key or its placeholders do not match. Never fails.
// With no values it is `t(idioma, clave)`: the text unchanged.
std::string t_con(std::string_view idioma, std::string_view clave,
                  const std::vector<Valor>& valores);

inline Valor a_valor(std::string_view v) {
    return std::string(v);
}
template <class N>
requires std::is_arithmetic_v<N> Valor a_valor(N v) {
    if constexpr (std::is_floating_point_v<N>) {
        return static_cast<double>(v);
    } else {
        return static_cast<long long>(v);
    }
}

template <class V1, class... V>
std::string t(std::string_view idioma, std::string_view clave, const V1& v1, const V&... resto) {
    return t_con(idioma, clave, {a_valor(v1), a_valor(resto)...});
}

// Consistency check of every language against the reference: failure lines, empty when all is
// well.
std::vector<std::string> revisar();

}  // namespace idiomas
