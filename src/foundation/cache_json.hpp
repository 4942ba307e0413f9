// The cache files: one JSON object of independent entries (a long-time user's hold tens of
// thousands), of which a pass looks up a few. Reading splits the file into its members' texts in
// one linear scan, which also checks the object's shape and caps its nesting; an entry's value is
// parsed only when it is looked up, and entries nobody touched are written back as they were read.
// A value whose text turns out damaged counts as missing, so a damaged entry costs that entry
// alone (it is asked for again) rather than the whole cache.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/json_archivo.hpp"

namespace json_archivo {

// One member of an object as it stands in the text: the key with its quotes, and the value.
struct Miembro {
    std::string_view clave, valor;
};

enum class Division { bien, hondo, mala };

// The members of the JSON object `texto`, in their order, when it is one object whose members'
// keys and values are well delimited and nothing in it lies more than `limite` levels deep (the
// object itself is level 1). Checks structure only: the scalars and the text inside strings are
// left for whoever parses a value. Linear; `mala` also for anything that is not an object.
Division dividir_objeto(std::string_view texto, std::vector<Miembro>& miembros,
                        int limite = PROFUNDIDAD_MAXIMA);

class Cache {
  public:
    Cache() = default;
    Cache(Cache&&) = default;
    Cache& operator=(Cache&&) = default;
    // Key views point into the object's own storage: copies are not offered.
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The value under `clave`, or nothing when there is none or its text does not parse.
    std::optional<nlohmann::json> valor(std::string_view clave) const;
    bool contiene(std::string_view clave) const { return entradas_.contains(clave); }
    void poner(std::string_view clave, nlohmann::json valor);

    std::size_t size() const { return entradas_.size(); }
    bool empty() const { return entradas_.empty(); }

    // Every entry parsed, damaged ones left out.
    nlohmann::json objeto() const;
    // The file's text, as `texto` writes an object (keys sorted, indented by 2); untouched
    // entries keep their text. Entries whose text is not JSON are left out, and counted in
    // `descartadas`.
    std::string texto(std::size_t* descartadas = nullptr) const;

  private:
    struct Entrada {
        std::string_view clave_escrita;  // the key as read, quotes included; empty when new
        std::string_view escrito;        // the value as read; empty once replaced
        nlohmann::json valor;            // the value put since
    };

    friend Lectura leer(const std::filesystem::path&, Cache&, std::string*);
    std::string_view guardar_clave(std::string clave);
    bool todo_valido() const;

    std::shared_ptr<const std::string> bytes_;  // the file's text, which views point into
    std::deque<std::string> claves_propias_;    // keys that are not verbatim in bytes_
    std::unordered_map<std::string_view, Entrada> entradas_;
};

// The cache held by the file into `destino` (left empty otherwise), with `motivo` as `leer` for
// objects gives it.
Lectura leer(const std::filesystem::path& archivo, Cache& destino, std::string* motivo = nullptr);

// The file's cache, or an empty one when it is missing or unreadable, reported in the log as
// `leer_objeto` does.
Cache leer_cache(const std::filesystem::path& archivo,
                 const char* consecuencia = "lo tomo como vacio");

// Writes the cache as the whole file (see `escribir`). Damaged entries left out are reported in
// the log. Raises std::runtime_error when it cannot.
void escribir(const std::filesystem::path& archivo, const Cache& cache);

}  // namespace json_archivo
