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

}  // namespace now_playing
