// The platform half of the sign-in listener (spotify_escucha_linux.cpp, spotify_escucha_win.cpp):
// non-blocking loopback sockets and a wait on several of them, and keeping a process that holds a
// token out of core dumps. Internal to listening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace spotify::toma {

// A socket handle as a number; NINGUNA is none.
using Toma = std::intptr_t;
inline constexpr Toma NINGUNA = -1;

// A non-blocking socket listening on 127.0.0.1:puerto that no other program shares, or NINGUNA
// when the port cannot be bound.
Toma escuchar(int puerto);
// A waiting connection, non-blocking, or NINGUNA when none waits.
Toma aceptar(Toma escucha);
// Reads what has arrived: the count read, 0 when the other side closed or failed, -1 when
// nothing has arrived yet.
long leer(Toma t, char* destino, std::size_t largo);
// Sends what the socket takes at once (a small reply on a new connection fits whole).
void escribir(Toma t, const std::string& datos);
void cerrar(Toma t);
// Waits up to `ms` milliseconds until one of `tomas` can be read; `listas[i]` says whether
// `tomas[i]` can.
void esperar(const std::vector<Toma>& tomas, std::vector<bool>& listas, int ms);

// Keeps this process's memory out of core dumps (and other users' debuggers) for the rest of
// its life: called by processes that come to hold a Spotify token in the clear. Linux: not
// dumpable, core size 0; Windows: nothing (no core files).
void sin_volcados_de_memoria();

}  // namespace spotify::toma
