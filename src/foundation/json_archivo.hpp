// Reading JSON from files and replies, and writing JSON files. Everything read is bounded in
// nesting: a file or reply nested deeper than PROFUNDIDAD_MAXIMA is refused before it is parsed,
// since deep values exhaust the stack of every recursive walk (copy, compare, write) and make
// the indented text grow with the square of the depth. Caches are read as `Cache`
// (cache_json.hpp) and merged as `nlohmann::json` (keys kept sorted); the configuration and state
// keep their written order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json_archivo {

// No file or reply of ours nests deeper than a handful of levels.
inline constexpr int PROFUNDIDAD_MAXIMA = 64;

// The parsed value, or nothing when the text is not JSON or nests too deep.
template <class J = nlohmann::json>
std::optional<J> analizar(std::string_view texto);

// Why a file gave no object.
enum class Lectura { bien, falta, ilegible };

// The JSON object held by the file into `destino` (left empty otherwise). `motivo` gets the
// reason when the file exists but is unreadable, not JSON, too deep or not an object.
template <class J>
Lectura leer(const std::filesystem::path& archivo, J& destino, std::string* motivo = nullptr);

// The file's object, or an empty one when it is missing or unreadable. A file that exists but
// gives no object is reported once per process and path in the log: "no pude leer <name>
// (<reason>), <consecuencia>".
nlohmann::json leer_objeto(const std::filesystem::path& archivo,
                           const char* consecuencia = "lo tomo como vacio");
nlohmann::ordered_json leer_objeto_ordenado(const std::filesystem::path& archivo,
                                            const char* consecuencia = "lo tomo como vacio");

// The text of a JSON file: indented by 2, non-ASCII characters as they are, invalid UTF-8
// replaced.
template <class J>
std::string texto(const J& valor);

// Writes the value as the whole file, through a private temporary and one rename (see
// `archivos::escribir`). Raises std::runtime_error when it cannot.
template <class J>
void escribir(const std::filesystem::path& archivo, const J& valor);

// Puts the members of `claves` over the object the file holds now (unreadable counts as empty)
// and writes the whole object back, under the file's lock (`archivos::Exclusivo`): concurrent
// merges by several processes all keep their keys. A sorted object's file is a cache: read as
// `Cache` (cache_json.hpp), its other entries are written back as they were. Raises
// std::runtime_error when it cannot write.
template <class J>
void fusionar(const std::filesystem::path& archivo, const J& claves);

// ---- Typed members with defaults: a missing member, a value of another type, or `j` not being
// an object gives the default.

template <class J>
std::string texto_de(const J& j, std::string_view clave, std::string_view si_no = {}) {
    if (!j.is_object()) return std::string(si_no);
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->template get<std::string>() : std::string(si_no);
}

// Numbers only (booleans and texts give the default).
template <class J>
double numero_de(const J& j, std::string_view clave, double si_no = 0) {
    if (!j.is_object()) return si_no;
    auto it = j.find(clave);
    return it != j.end() && it->is_number() ? it->template get<double>() : si_no;
}

template <class J>
bool booleano_de(const J& j, std::string_view clave, bool si_no = false) {
    if (!j.is_object()) return si_no;
    auto it = j.find(clave);
    return it != j.end() && it->is_boolean() ? it->template get<bool>() : si_no;
}

// The member or nothing (the default), when it is present but not text.
template <class J>
std::optional<std::string> texto_opcional(const J& j, std::string_view clave) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->template get<std::string>();
}

}  // namespace json_archivo
