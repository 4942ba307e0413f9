// The system's scheduler: one schedule, named "Fondalia", that starts the program with
// `--una-vez` every two minutes while the user is logged on. Windows: a Task Scheduler task
// registered through `schtasks`. Linux: a systemd user timer (`fondalia.timer`) with its oneshot
// service (`fondalia.service`), enabled through `systemctl --user`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarea {

namespace fs = std::filesystem;

// The schedule's name.
inline constexpr const char* NOMBRE = "Fondalia";

// What the scheduler's tool answered.
struct Resultado {
    int codigo = 0;      // exit status; 0 is success
    std::string salida;  // standard output
    std::string error;   // standard error
};

// Whether this system has a scheduler we can use for the user: always on Windows; on Linux, a
// reachable user systemd instance. Without one the engine runs as a resident process instead.
bool disponible();

// Registers the schedule for `programa` (its full path), replacing any earlier one. A failure is
// a non-zero `codigo` with the tool's texts; nothing is left half-registered that a second call
// cannot replace.
Resultado registrar(const fs::path& programa);

// Whether the schedule is registered and switched on.
bool activa();

// The command that the registered schedule runs (the program's path, unquoted), or nothing when
// there is no schedule.
std::optional<std::string> comando();

// Whether this process was started by the schedule and cannot reach the user's desktop: never on
// Windows (the task runs on the user's desktop); on Linux, started by the timer's service (which
// marks its environment with FONDALIA_TAREA=1) without a display, a Wayland socket or sway's
// socket, and without the user's own wallpaper program.
bool pasada_sin_sesion();

// Whether the schedule's `comando` names `programa`: both made absolute and compared as the system
// compares paths (Windows: letter case and separators ignored).
bool mismo_programa(const std::string& comando, const fs::path& programa);

// Deletes the schedule; deleting an absent one is not an error.
Resultado borrar();

}  // namespace tarea
