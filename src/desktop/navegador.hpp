// Opening a web address in the user's default browser. One interface; the platform's
// implementation (win/ or linux/) is chosen by the build.
#pragma once

#include <string>

namespace navegador {

// Hands the address to the system's default browser and returns without waiting for it.
// Raises std::runtime_error when the system could not start the browser.
void abrir(const std::string& direccion);

}  // namespace navegador
