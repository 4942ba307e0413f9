// Inside the engine: the command line hands its engine-life switches to the installation code.
#pragma once

#include <optional>
#include <string>

#include "foundation/config.hpp"

namespace now_playing {

// The command line's engine-life switches: `--instalar`, `--desinstalar` and `--servicio` (the
// resident loop, after taking its lock), and the session check of `--una-vez`. Returns the exit
// status when `orden` was handled here, nothing when a pass should run as usual. An installation
// error goes to standard error with status 1.
std::optional<int> orden_de_vida(const std::string& orden, const Config& cfg);

// Logs once (until it is mended) that the engine is installed both ways, a schedule and a
// resident engine, so that every pass runs twice. Called by each pass of either way.
void avisar_si_esta_dos_veces();

}  // namespace now_playing
