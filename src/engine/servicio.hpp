// The resident engine: one process per user that repeats the engine pass in a loop. It is started
// by the installer (resident way, see instalacion.hpp), by the package's start-up task, or by the
// autostart entry on Linux. The executable "FondaliaMotor" goes straight into the loop; the main
// executable does so with `--servicio`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/candado.hpp"
#include "desktop/paquete.hpp"
#include "desktop/residentes.hpp"

namespace servicio {

namespace fs = std::filesystem;

// Seconds between passes, and every how many passes memory is handed back.
inline constexpr int PASO = 120;
inline constexpr int CADA_CUANTO_LIMPIAR = 30;

// What to start as the resident engine: the resident executable beside the program when it
// exists, without arguments; otherwise the program itself with "--servicio".
std::pair<fs::path, std::vector<std::string>> ruta_del_servicio();

// Starts a resident engine unless one runs already; waits up to about 10 seconds for it to take
// its lock. Returns whether one is running at the end.
bool arrancar_servicio();

// Whether a resident engine is running (leaves no trace), and taking the lock for this process.
inline bool hay_uno_corriendo() {
    return candado::hay_uno_corriendo();
}
inline bool reservar() {
    return candado::reservar();
}

// The resident loop: logs "servicio en marcha, cada %d segundos", then for ever loads the
// configuration afresh, runs one pass (a failing pass is logged, the loop goes on), hands memory
// back after every CADA_CUANTO_LIMPIAR-th pass and sleeps `paso` seconds in one-second slices.
[[noreturn]] void correr(int paso = PASO);

// The same loop, with `tras_pasada(n)` called after the n-th pass (1-based, after the memory
// clean-up); the loop ends when it returns false. For benchmarks and tests.
void correr(int paso, const std::function<bool(int)>& tras_pasada);

// The resident executable's command line (without the program name): an optional `--paso`
// followed by whole seconds. Takes the lock (ending with status 0 and "ya habia un servicio
// corriendo, este se cierra" when another process holds it) and runs the loop. Returns the exit
// status for usage errors (2).
int main(const std::vector<std::string>& argumentos);

}  // namespace servicio
