// The process's one clock: the time of day (what is stored in files and compared across runs),
// a steady reading for intervals and pacing, and waits. Tests put a clock of their own in place
// (reloj_prueba.hpp) to move time without waiting.
#pragma once

namespace reloj {

// Seconds since the Unix epoch, with fraction.
double ahora();

// Seconds on a clock that never goes back (its origin means nothing): for intervals.
double estable();

// Waits `segundos`; nothing for 0 or less.
void dormir(double segundos);

}  // namespace reloj
