// The lock that allows one resident engine per logged-on user. Windows: the named mutex
// "Fondalia.Servicio" in the session's namespace. Linux: an open-file lock on
// "Fondalia.Servicio.lock" in the user's runtime folder, else in the data folder's owner-only
// "candado". Either way the system drops the lock when
// the process ends, however it ends, so a crashed engine never blocks the next one.
#pragma once

namespace candado {

// The lock's name (the mutex; on Linux the lock file is named after it).
inline constexpr const char* NOMBRE = "Fondalia.Servicio";

// Takes the lock for the rest of this process's life. False when another process holds it, unless
// (Linux) that process is an engine whose graphical session has ended: it is then stopped and the
// lock taken over. A failure for any other reason (no rights) answers true: the engine runs.
bool reservar();

// Whether another process holds the lock, asked without taking or creating it, so that asking
// never makes a starting engine believe that another one runs.
bool hay_uno_corriendo();

}  // namespace candado
