// The user's freedesktop folders, read from the environment at each call, and a file written so
// that readers see the old text or the new one, never a part.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace xdg {

namespace fs = std::filesystem;

// $XDG_CONFIG_HOME, else ~/.config.
fs::path config();
// $XDG_DATA_HOME, else ~/.local/share.
fs::path datos();
// $XDG_RUNTIME_DIR when set and absolute; nothing otherwise.
std::optional<fs::path> runtime();

// Writes `texto` to "<archivo>.tmp" in the same folder (created with parents), then renames it
// over `archivo`. Raises std::runtime_error with the path and the system's reason.
void escribir_atomico(const fs::path& archivo, const std::string& texto);

}  // namespace xdg
