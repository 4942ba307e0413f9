// Inside the desktop layer: the system's platform, which the module falls back to when no
// replacement is in force.
#pragma once

#include "desktop/monitores.hpp"

namespace monitores {

// The platform's own implementation (defined in win/ or linux/).
Plataforma plataforma_del_sistema();

}  // namespace monitores
