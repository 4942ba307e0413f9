// Installing and removing the engine, and what the configuration window asks about it.
//
// The engine runs in one of two ways:
// - scheduled: the system's scheduler starts `<program> --una-vez` every two minutes (Windows: the
//   task "Fondalia"; Linux: the systemd user timer `fondalia.timer`);
// - resident: one process per user loops over passes (see servicio.hpp). This is the way of the
//   packaged Windows build, and of Linux systems without a user systemd, where an autostart entry
//   starts it again at log-in.
//
// Window usage:
// - Apply on an inactive engine: `instalar(cfg)` on the worker thread; an `ErrorDeInstalacion`
//   carries the message to show.
// - Turning off: `desinstalar(cfg)`.
// - Engine-state line: `motor_activo()`; then `reparar_tarea()`, which registers the schedule
//   again when it points at another executable (status text `tarea_reparada` when it returns
//   true). `tarea_al_dia()` and `registrar_tarea()` are the two halves of that, for callers that
//   want them separately.
// - Shortcuts: desktop/accesos.hpp; the package: desktop/paquete.hpp.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/tarea.hpp"
#include "foundation/config.hpp"

namespace now_playing {

namespace fs = std::filesystem;

// Installing did not finish. Its text is one of the two messages below.
class ErrorDeInstalacion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
inline constexpr const char* NO_ARRANCO_EL_MOTOR = "No pude poner en marcha el motor.";
inline constexpr const char* NO_SE_CREO_LA_TAREA = "No pude crear la tarea programada.";

// The program's own executable (the main one: what the schedule and the shortcuts start).
fs::path ejecutable();

// Installs the engine and runs a first pass: a curated wallpaper if there is one, then either the
// resident engine started (resident way, which listens to the players itself: a listener of the
// scheduled way is stopped and its log-on entry removed) or the menu shortcut written, the
// schedule registered and the players' listener registered at log-on and started (see
// desktop/escucha.hpp), then the state file deleted and one pass. Installing again repairs or
// replaces what is there, and removes what the other way installed. Without a reachable graphical
// session, everything is installed but nothing is shown, no engine is started and the first pass
// waits for the session (logged). Raises ErrorDeInstalacion when the schedule is refused or the
// resident engine does not start, having taken back what it installed; errors of the first pass are
// those of `una_vez`.
void instalar(const Config& cfg);

// Removes the engine: stops resident engines (of this data folder), removes the players'
// listener's log-on entry and stops the listener, deletes the schedule, gives the desktop back
// (see desktop/escritorio_previo.hpp) and deletes the start-up shortcut.
// Configuration, caches, wallpapers and the menu shortcut stay. Removing what is not installed is
// no error; a start-up entry that cannot be deleted (the engine would come back at the next
// log-in) is logged and raised as std::runtime_error once the rest is done.
void desinstalar(const Config& cfg);

// Registers (or replaces) the schedule for the program's own executable.
tarea::Resultado registrar_tarea();

// The command that the registered schedule runs, or nothing when there is none.
std::optional<std::string> comando_de_la_tarea();

// Nothing when there is no schedule; otherwise whether it runs `programa` (both made absolute
// and compared as the system compares paths: letter case and separators on Windows).
std::optional<bool> tarea_al_dia(const fs::path& programa = ejecutable());

// Stops the running resident engines of this data folder; returns how many were stopped.
int parar_servicio();

// Whether the engine is on: resident way, a resident engine is running; scheduled way, the
// schedule is registered and switched on.
bool motor_activo();

// When the engine is on the scheduled way and its schedule runs another executable (the program
// was moved), registers it again, with the listener's log-on entry. True when it did so
// successfully.
bool reparar_tarea();

}  // namespace now_playing
