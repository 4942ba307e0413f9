// Folders that the system reports for the user, where the environment does not say.
#pragma once

#include <filesystem>
#include <optional>

namespace rutas {

// The user's roaming application-data folder as the system reports it (Windows' known folder;
// nothing where the system has no such folder). Used when APPDATA is unset, so that data never
// lands in a folder relative to wherever the program was started.
std::optional<std::filesystem::path> appdata_del_sistema();

}  // namespace rutas
