// Deleting what the program generated: the wallpapers on Apply and after turning the engine off,
// and what belongs to an account when another one signs in. Every deletion that fails is skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace app {

namespace fs = std::filesystem;

// The folders whose ".jpg" files are generated wallpapers: summary, then now playing.
std::vector<fs::path> carpetas_de_fondos();

// Total size of the ".jpg" files (any letter case) directly in `carpetas`; a missing folder and a
// file that cannot be measured count 0.
std::uintmax_t bytes_de_fondos(const std::vector<fs::path>& carpetas);

// Deletes every ".jpg" file (any letter case) directly in `carpetas`; returns how many went.
int borrar_fondos(const std::vector<fs::path>& carpetas);

// The clean-up offer's figure: nothing below 1,000,000 bytes; otherwise the size in megabytes of
// 1,000,000 bytes to the nearest whole number, halves to the even one (2.5 MB says 2, 3.5 says 4).
std::optional<long long> megas_a_ofrecer(std::uintmax_t bytes);

// After a change of account: the tops cache, the engine state file and the summary wallpapers
// (not the now-playing ones, nor the caches that do not depend on the account).
void limpiar_de_la_cuenta_anterior();

}  // namespace app
