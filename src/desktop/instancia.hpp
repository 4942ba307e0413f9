// One configuration window per user. A start of the window while another is open (shown or hidden
// in the tray) brings that window to the front and ends. Engine runs never meet this lock.
//
// Windows: the named mutex "Fondalia_unica"; the second start finds the open window by its title
// and restores and raises it itself. Linux: an open-file lock in the user's runtime folder, and a
// local socket beside it on which the open window hears "come to the front" from a second start.
// Either way the system drops the lock when the process ends, however it ends.
#pragma once

#include <functional>
#include <string>

namespace instancia {

inline constexpr const char* NOMBRE = "Fondalia_unica";
// The window's title in every language.
inline constexpr const char* TITULO = "Fondalia";

// What a start finds: the lock is now its own for the rest of the process's life, another
// window holds it, or there is no folder of this user's own to hold it in (Linux: the runtime
// folder, the private /tmp folder and the data folder all belong to someone else or are open to
// others), so no lock can keep a second window from writing the same files.
enum class Reserva { propia, de_otra, sin_carpeta };

Reserva reservar();

// Brings the window that holds the lock to the front. Windows: the top-level window titled
// `titulo`, restored, shown and made the foreground window. Linux: asks it over its socket.
// Returns whether a window was reached.
bool traer_al_frente(const std::string& titulo = TITULO);

// Called, on a background thread, each time another start asks this window to come to the front
// (Linux; on Windows the other start raises the window itself and this is never called). A
// request that arrived before a handler was set is handed to it when it is set.
void al_pedir_frente(std::function<void()> mostrar);

}  // namespace instancia
