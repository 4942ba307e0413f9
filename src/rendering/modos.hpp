// Summary wallpapers: one entry point that renders (or reuses) the wallpaper of a rotation item.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/config.hpp"
#include "rendering/modos_marco.hpp"

namespace modos {

// Progress of a slow data query: (step, total, name).
using Avisar = std::function<void(int, int, const std::string&)>;

// The finished JPEG for `tipo`, `periodo` and `cantidad` in the summary folder, or nothing when
// the listening data do not give enough for it (nothing is written then). A file of the same
// name younger than 6 hours is returned as it is. `avisar` follows the slow genre and history
// queries; `con_titulo` overrides the configuration's `mostrar_titulo`. Raises on network or
// data failures, and "modo desconocido: <tipo>" for a type it does not know.
std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& tipo,
                                             const std::string& periodo, int cantidad,
                                             const Avisar& avisar = {},
                                             std::optional<bool> con_titulo = std::nullopt);

// The same with the count as text (as it stands in a rotation item key).
std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& tipo,
                                             const std::string& periodo,
                                             const std::string& cantidad, const Avisar& avisar = {},
                                             std::optional<bool> con_titulo = std::nullopt);

}  // namespace modos
