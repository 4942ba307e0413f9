// Resident engine processes: starting one detached from the caller, finding and stopping every
// one of this user, running each pass apart from the loop, and handing memory back to the system
// between passes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace residentes {

namespace fs = std::filesystem;

// File name of the resident-engine executable: "FondaliaMotor.exe" on Windows, "FondaliaMotor"
// on Linux.
const char* MOTOR();

// Starts `programa` with `argumentos` as a separate process without a console window, standard
// streams closed, not waited for and not ended with the caller. False when it cannot be started.
bool lanzar(const fs::path& programa, const std::vector<std::string>& argumentos);

// Stops, by force, every process of this user that runs as a resident engine: the executable
// MOTOR(), or the main executable (same file name as `principal`) started with "--servicio".
// Linux: only engines whose data folder is this process's, so that another installation's engine
// (a portable copy, a test's own) keeps running.
// This process is never counted, nor a pass that an engine runs apart (see below): it is stopped
// with its engine. Returns how many engines were stopped.
int parar(const fs::path& principal);

// Runs one pass of the resident loop so that what the pass loads (libraries, caches, fonts) is
// not kept by the loop's process between passes. Linux: in a child process forked for the pass,
// which ends with it, never outlives the engine and holds no copy of the resident lock; the
// caller must be single-threaded. Windows: inside this process (memory is handed back every
// few passes instead). `pasada` is expected to catch and log its own errors. Returns nothing
// when the pass ran to its end, else a text saying how it ended instead (ended by a signal, or
// could not be started).
std::optional<std::string> correr_pasada_aparte(const std::function<void()>& pasada);

// Gives memory that the process no longer uses back to the system (heap trimmed, working set
// released where the system has one).
void devolver_memoria();

}  // namespace residentes
