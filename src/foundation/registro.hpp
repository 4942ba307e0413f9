// The engine's log (now_playing.log) and the secret mask applied to everything logged or shown.
#pragma once

#include <string>

namespace registro {

// Each "api_key=" followed by hexadecimal digits becomes "api_key=(oculta)".
std::string sin_secretos(const std::string& texto);

// One log entry: local time "%Y-%m-%d %H:%M:%S", two blanks, the masked message; also to stdout.
// Never raises.
void registrar(const std::string& mensaje);

}  // namespace registro
