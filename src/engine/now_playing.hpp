// The engine: its command line and one pass (rotation, or the now-playing interruption).
#pragma once

#include <string>
#include <vector>

#include "engine/configuracion.hpp"
#include "engine/estado.hpp"
#include "engine/interrupcion.hpp"
#include "engine/rotacion.hpp"
#include "foundation/config.hpp"
#include "foundation/rutas.hpp"

namespace now_playing {

// Name of the scheduled task that runs the engine.
inline constexpr const char* TAREA = "Fondalia";

// The state file and the now-playing folder, for the window.
inline const std::filesystem::path& ESTADO() {
    return rutas::ESTADO();
}
inline const std::filesystem::path& AHORA() {
    return rutas::AHORA();
}

// The file whose lock a pass holds from start to end: passes of every process (the schedule, the
// resident engine, the window) run one at a time, and the window's Apply waits on it for a pass
// in flight before it deletes wallpapers and saves.
inline std::filesystem::path PASADA() {
    return rutas::de_datos("pasada");
}

// The switches that send a command line to the engine instead of the window.
inline constexpr const char* SWITCHES[] = {"--una-vez", "--probar", "--instalar", "--desinstalar",
                                           "--servicio"};

// Whether `argumentos` (without the program name) holds any engine switch.
bool es_del_motor(const std::vector<std::string>& argumentos);

// One pass: when the playing track interrupts the rotation, ask what is playing and hand over to
// the interruption (rotating the other monitors first when it goes to one monitor); otherwise
// rotate. `seco`: the dry run, which reports and changes nothing. Waits for a pass in flight
// (the lock of PASADA()), so two passes never rotate at once.
void una_vez(const Config& cfg, bool seco = false);

// The engine's command line (`argumentos` without the program name): at most one engine switch
// and nothing else. Returns the exit status: 0 done, 1 failed, 2 usage error.
int main(const std::vector<std::string>& argumentos);

}  // namespace now_playing
