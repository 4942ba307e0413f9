// Loading and saving config.json. The engine loads it at the start of every pass; the window is
// its only writer.
#pragma once

#include <array>

#include "foundation/config.hpp"

namespace now_playing {

// The content area used when the file names none: left, top, right, bottom as canvas fractions.
inline constexpr std::array<double, 4> AREA_DE_FABRICA = {0.214, 0.075, 0.977, 0.838};

// The configuration record, completed with every default. Never raises and never writes: a
// missing, unreadable or malformed file gives the defaults.
Config cargar_config();

// Writes the record whole: the obsolete keys `periodo`, `cantidad` and `horas_actualizacion`
// dropped, every other key kept in its order, each `area` fraction rounded to 4 decimals and
// `incluidos` sorted by character code. The text goes to a private temporary name first, which
// then replaces config.json in one rename, so a reader sees the old file or the new one, never a
// part.
// Raises when it cannot; config.json is then left as it was.
void guardar_config(const Config& cfg);

}  // namespace now_playing
