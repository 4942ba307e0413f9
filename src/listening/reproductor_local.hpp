// This computer's media players: what they play, asked once or listened to as it changes. On
// Linux the players of the session bus (MPRIS), on Windows the system media session. The
// libraries are opened on first use, so a process that never asks pays nothing for them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "listening/sonando.hpp"

namespace reproductor_local {

// Longest wait for a player's answer, in milliseconds: a player that hangs is skipped.
inline constexpr int ESPERA_RESPUESTA_MS = 500;

// A line for the engine's log.
using Avisar = std::function<void(const std::string&)>;

// The step taken when a change is due (reproductores::tomar), with what plays; returns false to
// stop listening.
using Paso = std::function<bool(const std::optional<datos::Sonando>&)>;

// Passes of a resident engine's own, taken by the listener between changes: `tic` at once, then
// `cada_s` seconds after the previous one ended; it returns false to stop listening.
struct Reloj {
    double cada_s = 0;
    std::function<bool()> tic;  // empty: none
};

// Listens to the players, blocked on the bus while nothing changes (or until the next `tic` of
// `reloj`), and takes `paso` as the decisions of reproductores say (the first with what plays
// when listening starts). Players that come and go, hang or send bad metadata are logged through
// `avisar` and skipped. Returns nothing when `paso` or `tic` asked to stop, else why listening
// ended (not available on this system, no library, no bus, the bus closed), before any `tic`
// when it could not start.
std::optional<std::string> escuchar(const Paso& paso, const Avisar& avisar,
                                    const Reloj& reloj = {});

// What plays now (reproductores::lo_que_suena over every player), or nothing. Raises when the
// players cannot be asked (no library, no bus).
std::optional<datos::Sonando> sonando(const Avisar& avisar);

}  // namespace reproductor_local
