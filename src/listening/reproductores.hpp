// What the players of this computer say, and when it is worth a now-playing step. Pure decisions
// shared by every system's listener (the bus on Linux, the media session on Windows): which
// player counts, when a change is settled enough to act on, and which of a player's metadata can
// be trusted. Times are seconds on a steady clock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "listening/sonando.hpp"

namespace reproductores {

// A player's own word for what it is doing.
enum class Estado { sonando, pausa, parado };

// One player (one bus name, one media session) as last heard.
struct Sesion {
    std::string nombre;
    Estado estado = Estado::parado;
    std::optional<datos::Sonando> tema;  // nothing when its metadata had no usable track
    double cambio = 0;                   // when its state or track last changed
};

// What plays on this computer: the track of the player that is playing; among several, the one
// that changed last (equal times: the first name in order, so the answer never flickers). A
// paused or stopped player, or one without a usable track, plays nothing.
std::optional<datos::Sonando> lo_que_suena(const std::vector<Sesion>& sesiones);

// A change is acted on once no other has followed it for ASENTAR_S (rapid skipping composes only
// the track that stays), yet never later than ESPERA_MAXIMA_S after the first unsettled change
// (a player that never stops changing still gets its current track), and never sooner than
// ENTRE_PASADAS_S after the previous step (a player that changes every millisecond costs at
// most one step a second).
inline constexpr double ASENTAR_S = 0.25;
inline constexpr double ESPERA_MAXIMA_S = 2.0;
inline constexpr double ENTRE_PASADAS_S = 1.0;

// The listener's memory of what it has acted on and what waits to settle.
struct Compas {
    bool hubo_paso = false;               // a step has been taken
    std::optional<datos::Sonando> hecho;  // what the last step was taken for
    double ultimo_paso = 0;
    bool pendiente = false;               // a change waits to settle
    std::optional<datos::Sonando> nuevo;  // what it is
    double primer_cambio = 0;
    double ultimo_cambio = 0;
};

// Notes what plays at time `t`. Hearing again what waits, or what the last step was taken for,
// changes nothing; coming back to the latter before the step drops the waiting change.
void anotar(Compas& compas, const std::optional<datos::Sonando>& ahora, double t);

// When the waiting change is due, or nothing when none waits.
std::optional<double> vence(const Compas& compas);

// At time `t`: when a change is due, marks it done and gives what plays for the step (itself
// possibly nothing: pause and stop lead to the step of "nothing plays"); else nothing.
std::optional<std::optional<datos::Sonando>> tomar(Compas& compas, double t);

// What a listener's loop does next.
struct Turno {
    enum class Que { latido, paso, dormir };
    Que que = Que::dormir;
    std::optional<datos::Sonando> toca;  // paso: what plays for the step
    int espera_ms = -1;  // dormir: until what waits falls due; -1: until a player speaks
};

// Longest sleep of a listener, in milliseconds, however far off what waits is.
inline constexpr int ESPERA_MAXIMA_MS = 3600'000;

// At time `t`, with the clock's next tick at `proximo_latido` (nothing without a clock): the
// tick when it is due; else the step of a change that is due (marked done, as tomar); else the
// sleep until the nearer of both, in whole milliseconds rounded up, at most ESPERA_MAXIMA_MS.
Turno turno(Compas& compas, std::optional<double> proximo_latido, double t);

// A metadata value as a player sent it: a text, a list of texts, or anything else.
struct Valor {
    enum class Tipo { texto, textos, otro };
    Tipo tipo = Tipo::otro;
    std::vector<std::string> textos;
    std::string firma;  // the type's own name, for the log (e.g. "i" on the bus)
};
using Metadatos = std::map<std::string, Valor>;

// Longest artist, album or title kept, in bytes; a longer one is cut at a character boundary.
// A value beyond LARGO_RECHAZO bytes is refused whole (no name is that long; it is garbage).
inline constexpr std::size_t LARGO_MAXIMO = 512;
inline constexpr std::size_t LARGO_RECHAZO = 64 * 1024;

// Longest address of a player's picture kept; a longer one is dropped (the track is kept).
inline constexpr std::size_t LARGO_ARTE = 4096;

// The track in MPRIS-style metadata ("xesam:artist" a list of texts, joined by ", "; "xesam:album"
// and "xesam:title" texts; a single text is accepted for the artist; "mpris:artUrl" the address
// of the player's picture, a text). Values of the wrong type or refused for their size count as
// missing; without a title, or without an artist, there is no usable track. Each thing wrong
// adds a line to `avisos` (fixed texts naming the field).
std::optional<datos::Sonando> leer_metadatos(const Metadatos& metadatos,
                                             std::vector<std::string>& avisos);

// `s` cut to at most `bytes` bytes without splitting a UTF-8 character, trimmed.
std::string cortar(const std::string& s, std::size_t bytes);

}  // namespace reproductores
