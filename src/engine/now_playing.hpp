// The engine: its command line and one pass (rotation, or the now-playing interruption).
#pragma once

#include <optional>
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
inline constexpr const char* SWITCHES[] = {"--una-vez",     "--probar",   "--instalar",
                                           "--desinstalar", "--servicio", "--escuchar"};

// Whether `argumentos` (without the program name) holds any engine switch.
bool es_del_motor(const std::vector<std::string>& argumentos);

// One pass: when the playing track interrupts the rotation, ask what is playing and hand over to
// the interruption (rotating the other monitors first when it goes to one monitor); otherwise
// rotate. `seco`: the dry run, which reports and changes nothing. Waits for a pass in flight
// (the lock of PASADA()), so two passes never rotate at once.
void una_vez(const Config& cfg, bool seco = false);

// The same pass with `actual` as what plays, told by this computer's player instead of asked
// from the listening service.
void una_vez_con(const Config& cfg, const Actual& actual);

// The step of this computer's players' listener (reproductor_local::Paso) when a change is due:
// when the playing track interrupts the rotation, a pass apart from this process
// (residentes::correr_pasada_aparte), under the pass lock as every pass, with the configuration
// loaded afresh: with the player's track when one plays, else the ordinary pass (which asks the
// configured service). A failed pass is logged as the resident loop logs it. Always goes on.
bool pasada_del_reproductor(const std::optional<Actual>& actual);

// Follows this computer's players (reproductor_local::escuchar) until the session bus goes:
// when a change is due and the playing track interrupts the rotation, runs a pass apart from
// this process (residentes::correr_pasada_aparte), under the pass lock as every pass, with the
// configuration loaded afresh: with the player's track when one plays, else the ordinary pass
// (which asks the configured service). Logs "escucha: atenta a los reproductores del equipo" at
// the start and "escucha: termina (%s), las pasadas de siempre siguen" at the end. Returns the
// exit status: 0 when the bus went (the session ended), 1 when listening was not possible.
int escuchar();

// The engine's command line (`argumentos` without the program name): at most one engine switch
// and nothing else. Returns the exit status: 0 done, 1 failed, 2 usage error.
int main(const std::vector<std::string>& argumentos);

}  // namespace now_playing
