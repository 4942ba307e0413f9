// One entry of a cache file, found without reading the others.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json_archivo {

// The value under `clave` in the cache file, as `leer_cache(archivo).valor(clave)` gives it.
// When the file is in the form `escribir` gives a cache, only a few blocks of it are read,
// whatever its number of entries, and damage elsewhere in it does not hide the entry; any other
// form is read whole.
std::optional<nlohmann::json> buscar(const std::filesystem::path& archivo, std::string_view clave);

}  // namespace json_archivo
