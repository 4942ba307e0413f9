// The engine's log (now_playing.log) and the secret mask applied to everything logged or shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace registro {

// The value of every secret parameter ("api_key=", "sk=", "api_sig=", tokens, sign-in codes,
// passwords, in queries, form bodies and JSON) and of an Authorization header becomes
// "(oculta)", whatever its characters.
std::string sin_secretos(const std::string& texto);

// `texto` with every control character shown as a visible escape ("\n", "\r", "\t", "\x1b",
// C1 controls and the bidirectional and line-separator controls as "\u202e"), so that text from
// outside can neither start a line of its own, nor move the cursor of a terminal, nor reorder
// what follows it on screen.
std::string visible(std::string_view texto);

// One log entry: local time "%Y-%m-%d %H:%M:%S", two blanks, the masked message made visible,
// on one line; also to stdout. Never raises.
void registrar(const std::string& mensaje);

// One entry of several lines of our own (a trace): the first as `registrar` writes it, each
// further one below it, indented under the message by the width of the time stamp, so that no
// line can pass for an entry of its own. Each line is masked and made visible.
void registrar_lineas(const std::vector<std::string>& lineas);

}  // namespace registro
