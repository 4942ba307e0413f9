/*
 * Turns JSON text into values and values into files, with a nesting scan ahead of both parsing
 * paths. A file read passes from bytes through the scan and the parser to an object check, and the
 * first step that fails gives the reason. The by-value readers turn that reason into a log line
 * and still return an object, so their callers need no error path. A merge takes the file's lock,
 * reads, overlays the new keys and writes the whole object back.
 */
#include "foundation/json_archivo.hpp"

#include <mutex>
#include <set>
#include <type_traits>

#include "foundation/archivos.hpp"
#include "foundation/cache_json.hpp"
#include "foundation/json_archivo_interno.hpp"
#include "foundation/registro.hpp"

namespace json_archivo {

// Counts open brackets and stops at the first one past the cap: with `limite` 2, "[[],[]]" peaks
// at 2 and passes, while "[[[" is refused at its third bracket.
bool demasiado_profundo(std::string_view texto, int limite) {
    int nivel = 0;
    bool en_texto = false, escapado = false;
    for (const char c : texto) {
        if (en_texto) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets behind it still count as text.
            if (escapado)
                escapado = false;
            else if (c == '\\')
                escapado = true;
            else if (c == '"')
                en_texto = false;
            continue;
        }
        switch (c) {
            case '"':
                en_texto = true;
                break;
            case '[':
            case '{':
                if (++nivel > limite) return true;
                break;
            case ']':
            case '}':
                // A stray closing bracket takes the count below zero; such text is not JSON, and
                // the parser refuses it.
                --nivel;
                break;
            default:
                break;
        }
    }
    return false;
}

namespace {

// The parsed value of a text already known to nest within the cap.
template <class J>
std::optional<J> analizar_acotado(std::string_view texto) {
    // With exceptions off, a syntax error comes back as a discarded value, which must be turned
    // into nothing before anyone uses it.
    J valor = J::parse(texto.begin(), texto.end(), nullptr, /*allow_exceptions=*/false);
    if (valor.is_discarded()) return std::nullopt;
    return valor;
}

}  // namespace

template <class J>
std::optional<J> analizar(std::string_view texto) {
    if (demasiado_profundo(texto)) return std::nullopt;
    return analizar_acotado<J>(texto);
}

template <class J>
Lectura leer(const std::filesystem::path& archivo, J& destino, std::string* motivo) {
    // Emptied first, so that every failing return below leaves an empty object and no earlier
    // content.
    destino = J::object();
    std::error_code ec;
    // Only a clear "not there" counts as missing. When the query itself fails, the read goes on,
    // and a failure there is reported as unreadable.
    if (!std::filesystem::exists(archivo, ec) && !ec) return Lectura::falta;
    const std::optional<std::string> bytes = archivos::leer_bytes(archivo);
    // Sets the reason and yields the matching result in one step; `motivo` stays untouched for a
    // good or a missing file.
    const auto razon = [&](const char* r) {
        if (motivo) *motivo = r;
        return Lectura::ilegible;
    };
    if (!bytes) return razon("no se puede abrir");
    if (demasiado_profundo(*bytes)) return razon("anidado demasiado hondo");
    std::optional<J> valor = analizar_acotado<J>(*bytes);
    if (!valor) return razon("no es JSON valido");
    // Valid JSON of another kind, such as [1, 2], is refused too: callers look up members by key.
    if (!valor->is_object()) return razon("no es un objeto JSON");
    destino = std::move(*valor);
    return Lectura::bien;
}

namespace {

// Each damaged file is reported once per process: caches are read again at every merge.
bool primera_vez(const std::filesystem::path& archivo) {
    // The set is shared by all threads, hence the lock. Paths are compared as given and never
    // removed, so a file that is repaired and damaged again is not reported twice.
    static std::mutex m;
    static std::set<std::filesystem::path> vistos;
    std::lock_guard<std::mutex> l(m);
    return vistos.insert(archivo).second;
}

template <class J>
J leer_y_avisar(const std::filesystem::path& archivo, const char* consecuencia) {
    // Starts as null, but `leer` makes it an object before it can return, so callers get an object
    // even for a missing file, which is not logged.
    J objeto;
    std::string motivo;
    if (leer(archivo, objeto, &motivo) == Lectura::ilegible)
        avisar_ilegible(archivo, motivo, consecuencia);
    return objeto;
}

}  // namespace

void avisar_ilegible(const std::filesystem::path& archivo, const std::string& motivo,
                     const char* consecuencia) {
    if (primera_vez(archivo))
        registro::registrar("no pude leer " + archivos::texto_de(archivo.filename()) + " (" +
                            motivo + "), " + consecuencia);
}

nlohmann::json leer_objeto(const std::filesystem::path& archivo, const char* consecuencia) {
    return leer_y_avisar<nlohmann::json>(archivo, consecuencia);
}

nlohmann::ordered_json leer_objeto_ordenado(const std::filesystem::path& archivo,
                                            const char* consecuencia) {
    return leer_y_avisar<nlohmann::ordered_json>(archivo, consecuencia);
}

template <class J>
std::string texto(const J& valor) {
    // The replace handler matters: by default `dump` throws on invalid UTF-8, and one bad string
    // would stop the whole write.
    return valor.dump(2, ' ', /*ensure_ascii=*/false, J::error_handler_t::replace);
}

template <class J>
void escribir(const std::filesystem::path& archivo, const J& valor) {
    archivos::escribir(archivo, texto(valor));
}

template <class J>
void fusionar(const std::filesystem::path& archivo, const J& claves) {
    // Taken before the read and held until the write is done; otherwise another merge could write
    // in between and lose its keys.
    archivos::Exclusivo cerrojo(archivo);
    if constexpr (std::is_same_v<J, nlohmann::json>) {
        // The caches: entries not merged are written back as read, never parsed.
        Cache actual = leer_cache(archivo);
        for (const auto& [k, v] : claves.items()) actual.poner(k, v);
        escribir(archivo, actual);
    } else {
        J actual = leer_objeto_ordenado(archivo);
        // The merge is one level deep: {"a":{"x":1}} with {"a":{"y":2}} over it becomes
        // {"a":{"y":2}}. A known key keeps its place and a new one goes to the end.
        for (const auto& [k, v] : claves.items()) actual[k] = v;
        escribir(archivo, actual);
    }
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here and below.
template std::optional<nlohmann::json> analizar<nlohmann::json>(std::string_view);
template std::optional<nlohmann::ordered_json> analizar<nlohmann::ordered_json>(std::string_view);
template Lectura leer<nlohmann::json>(const std::filesystem::path&, nlohmann::json&, std::string*);
template Lectura leer<nlohmann::ordered_json>(const std::filesystem::path&, nlohmann::ordered_json&,
                                              std::string*);
template std::string texto<nlohmann::json>(const nlohmann::json&);
template std::string texto<nlohmann::ordered_json>(const nlohmann::ordered_json&);
template void escribir<nlohmann::json>(const std::filesystem::path&, const nlohmann::json&);
template void escribir<nlohmann::ordered_json>(const std::filesystem::path&,
                                               const nlohmann::ordered_json&);

}  // namespace json_archivo

namespace json_archivo {
template void fusionar<nlohmann::json>(const std::filesystem::path&, const nlohmann::json&);
template void fusionar<nlohmann::ordered_json>(const std::filesystem::path&,
                                               const nlohmann::ordered_json&);
}  // namespace json_archivo
