// Reading and writing the engine's small JSON files (configuration, state).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace now_playing {

// The JSON object held by the file, or nothing when the file is missing, unreadable, not valid
// JSON or holds something other than an object.
std::optional<nlohmann::ordered_json> leer_objeto(const std::filesystem::path& archivo);

// The text written for a JSON file: indented by 2, non-ASCII characters written as they are.
std::string texto_json(const nlohmann::ordered_json& valor);

// Writes `texto` over `archivo`; raises with the path when it cannot.
void escribir_archivo(const std::filesystem::path& archivo, const std::string& texto);

// A path as UTF-8 text, for the state file and the log.
std::string texto_de(const std::filesystem::path& ruta);

}  // namespace now_playing
