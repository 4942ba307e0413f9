// The rotation: random summary wallpapers from the user's list, at most once per interval.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/config.hpp"

namespace now_playing {

// Rotation items tried in one pass at most, so a pass stays short when many items lack data.
inline constexpr int MAX_INTENTOS = 12;

// The randomness of the rotation (shuffle, curated choice); `sembrar` makes it repeatable.
std::mt19937_64& azar();
void sembrar(std::uint64_t semilla);

// The non-empty texts of `incluidos`, in their stored order; nothing when it is absent or no list.
std::vector<std::string> items_de_rotacion(const Config& cfg);

// The wallpaper file of a rotation item key ("tipo|periodo|cantidad", or "curados" for a random
// ".jpg" of the curated folder), or nothing when the item has no data. Raises on a malformed key
// and whatever the summary renderer raises.
std::optional<std::filesystem::path> ruta_de_item(const Config& cfg, const std::string& item);

// One rotation step: when `minutos_rotacion` has passed since the last rotation, sets one wallpaper
// (or one per monitor with `por_monitor`), leaving the monitor `salvo_monitor` untouched, and
// records it in the state. `seco`: only log that a change is due.
void rotar(const Config& cfg, bool seco = false,
           const std::optional<std::string>& salvo_monitor = std::nullopt);

}  // namespace now_playing
