// What the two forms of the players' listener share: the one inside the engine's process (the
// resident engine, Windows) and the small process of its own on Linux, which hands each step to
// the main executable.
#pragma once

#include <optional>
#include <string>

#include "listening/reproductor_local.hpp"
#include "listening/sonando.hpp"

namespace now_playing {

// The environment variable through which the small listener tells the pass it starts
// ("fondalia --una-vez") what plays: the track as a JSON object, or null when nothing plays.
inline constexpr const char* DEL_REPRODUCTOR = "FONDALIA_DEL_REPRODUCTOR";

// The track for DEL_REPRODUCTOR, and back. Raises when the text is not one.
std::string tema_en_texto(const std::optional<datos::Sonando>& tema);
std::optional<datos::Sonando> tema_de_texto(const std::string& texto);

// The log line of a failed step.
void error_en_la_pasada(const std::string& texto);

// The listener's life around its steps: listens (reproductor_local::escuchar), taking `paso` at
// each change due, with its log lines at the start and at the end. Returns the exit status: 0
// when the bus went (the session ended), 1 when listening was not possible.
int escuchar_con(const reproductor_local::Paso& paso);

// The step itself, in the calling process: with the configuration loaded afresh, when the
// playing track interrupts the rotation, the pass with the player's track (or the ordinary pass
// when nothing plays). Failures are logged, never raised.
void paso_del_reproductor(const std::optional<datos::Sonando>& actual);

// On Linux, replaces this process with the small listener beside the executable, which keeps
// only what listening needs resident; returns (having logged why) when it cannot. Elsewhere the
// listener stays in this process and this returns at once.
void pasar_a_la_escucha_aparte();

}  // namespace now_playing
