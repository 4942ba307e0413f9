// Whether the program runs with a package identity (the Store build on Windows). Linux builds
// are never packaged.
#pragma once

#include <optional>
#include <string>

namespace paquete {

// Decided once, at the first call: true when the system reports a package identity for this
// process. A system without the package query counts as not packaged.
bool EMPAQUETADA();

// The package's full name, or nothing when not packaged or when it cannot be read.
std::optional<std::string> nombre_completo();

}  // namespace paquete
