// Reading and writing the JSON cache files of this subsystem.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>

namespace archivo_cache {

// The object held in the file; an empty object when it is missing, unreadable or not an object.
// A file that is there but does not hold an object is logged once ("<name> no se pudo leer; la
// cache empieza de nuevo").
nlohmann::ordered_json leer(const std::filesystem::path& p);

// Writes the object (UTF-8, indented by 2, non-ASCII as is) to p + ".tmp" and renames it over p,
// so that a reader never sees half a file. Returns false when it could not be written.
bool escribir(const std::filesystem::path& p, const nlohmann::ordered_json& o);

}  // namespace archivo_cache
