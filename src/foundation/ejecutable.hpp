// The running executable's own path (the scheduler, the shortcuts and the resident engine start
// it).
#pragma once

#include <filesystem>

namespace rutas {

// The full path of the running executable (empty when the system cannot tell).
std::filesystem::path ejecutable();

}  // namespace rutas
