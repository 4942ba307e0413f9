// The graphical session a process was started in. A resident engine belongs to it: it ends when
// the session does, so that after a log-out and a new log-in the new session's engine is the one
// that sets wallpapers.
#pragma once

#include <optional>
#include <string>

namespace sesion_grafica {

// Why the session this process was started in can no longer be used: it had none, or its display
// or bus has gone away since. Nothing while it is there. Windows: always nothing (the system ends
// a session's processes with the session).
std::optional<std::string> ida();

}  // namespace sesion_grafica
