// Resident engine processes: starting one detached from the caller, finding and stopping every
// one of this user, and handing memory back to the system between passes.
#pragma once

#include <filesystem>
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
// This process is never counted. Returns how many processes were stopped.
int parar(const fs::path& principal);

// Gives memory that the process no longer uses back to the system (heap trimmed, working set
// released where the system has one).
void devolver_memoria();

}  // namespace residentes
