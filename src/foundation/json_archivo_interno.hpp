// What the JSON file readings share inside foundation (json_archivo.cpp, cache_json.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/json_archivo.hpp"

namespace json_archivo {

// True when some array or object of the text lies more than `limite` levels deep (strings are
// skipped, so brackets inside them do not count). Linear, no allocation.
bool demasiado_profundo(std::string_view texto, int limite = PROFUNDIDAD_MAXIMA);

// Says in the log, once per process and path, that a file gave no object: "no pude leer <name>
// (<motivo>), <consecuencia>".
void avisar_ilegible(const std::filesystem::path& archivo, const std::string& motivo,
                     const char* consecuencia);

}  // namespace json_archivo
