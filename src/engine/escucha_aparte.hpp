// The players' listener as a small process of its own (Linux): it keeps only the bus and the
// decisions resident, and each step is a pass of the main executable, started for it.
#pragma once

#include <filesystem>

namespace now_playing {

// File name of the small listener's executable, beside the main one.
inline constexpr const char* OYENTE = "fondalia-escucha";

// Listens as escuchar() does, but each step runs `programa` (the main executable) with
// "--una-vez" and what plays in DEL_REPRODUCTOR, and waits for it; a pass that fails is logged
// as the listener's own passes are. Returns the exit status as escuchar().
int escuchar_aparte(const std::filesystem::path& programa);

}  // namespace now_playing
