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
#include "listening/reproductor_local.hpp"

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

// The loop's pass: the configuration loaded afresh, then one engine pass.
void una_pasada();

// The resident loop: logs "servicio en marcha, cada %d segundos", then listens to this
// computer's players as the listener does (now_playing::pasada_del_reproductor on a change,
// between the loop's own passes); where it cannot listen, or listening ends, it logs "escucha:
// termina (%s), las pasadas de siempre siguen" once and goes on with its own passes alone. Its
// own passes: for ever runs una_pasada
// apart from the loop's process where the system allows it (residentes::correr_pasada_aparte),
// logs "error en la pasada: %s" for an error that leaves the pass or a pass that does not end
// normally (a crash), and goes on; hands memory back after every CADA_CUANTO_LIMPIAR-th pass and
// sleeps `paso` seconds in one-second slices. Nothing in the process may have started a thread
// before (the pass may be forked).
[[noreturn]] void correr(int paso = PASO);

// The resident loop ends (status 0) when the graphical session it was started in is gone, or
// when it was started in none: logs "el motor se cierra: %s" with what is missing, before a
// pass, so that an engine never outlives its session (see desktop/sesion_grafica.hpp).

// The same loop running `pasada` instead of una_pasada, with `tras_pasada(n)` called in the
// loop's process after the n-th pass (1-based, after the memory clean-up); the loop ends when it
// returns false, and before a pass when `antes_de_pasada` (when given) returns false. It listens
// to the players, taking `al_cambiar` on a change, only when `al_cambiar` is given. For
// benchmarks and tests.
void correr(int paso, const std::function<void()>& pasada,
            const std::function<bool(int)>& tras_pasada,
            const std::function<bool()>& antes_de_pasada = {},
            const reproductor_local::Paso& al_cambiar = {});

// The resident executable's command line (without the program name): an optional `--paso`
// followed by whole seconds. Takes the lock (ending with status 0 and "ya habia un servicio
// corriendo, este se cierra" when another process holds it) and runs the loop. Returns the exit
// status for usage errors (2).
int main(const std::vector<std::string>& argumentos);

}  // namespace servicio
