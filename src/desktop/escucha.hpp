// The listener of this computer's players (`<program> --escuchar`) as a process of the user's
// session: started at every log-on, started now, kept to one per user, and stopped on request.
//
// Windows (the download build, beside its scheduled task): the value NOMBRE of the user's Run key
// holds the command line, so the system starts the listener at log-on without a console; the
// guard is the named mutex CANDADO and the stop request the named event PARADA, both in the
// session's namespace. The listener waits on its media session; the stop request is heard on a
// thread of its own, which ends the process between two passes.
//
// Linux: the systemd user unit `fondalia-escucha.service` comes and goes with the timer (see
// tarea.hpp) and keeps one listener by itself, so every operation here does nothing and answers
// as if it had been done.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace escucha {

namespace fs = std::filesystem;

// The Run key's value, the guard's and the stop request's names.
inline constexpr const char* NOMBRE = "Fondalia";
inline constexpr const char* CANDADO = "Fondalia.Escucha";
inline constexpr const char* PARADA = "Fondalia.Escucha.Parar";

// Where the log-on entry lives, for messages: "HKCU\...\Run" on Windows.
std::string donde();

// The log-on command for `programa`: its path in double quotes, a blank and "--escuchar".
std::string linea(const fs::path& programa);

// `si` true writes (or replaces) the log-on start of `programa --escuchar`; false deletes it,
// which is no error when there is none. True when the entry is as asked afterwards.
bool al_iniciar(bool si, const fs::path& programa);

// The command line the log-on entry holds, or nothing when there is none.
std::optional<std::string> al_iniciar_sesion();

// Whether a listener holds the guard, asked without creating it.
bool hay_una_corriendo();

// Starts `programa --escuchar` detached, without a console window, unless a listener runs
// already. Does not wait for it: a listener that cannot listen (no media session) ends by itself
// after its log line. False when it could not be started.
bool arrancar(const fs::path& programa);

// What a stop request found.
enum class Parada {
    ninguna,  // no listener was running
    parada,   // the listener ended
    sigue,    // it was asked but still runs after `espera_ms` (in a pass: it ends after it)
};

// Asks the running listener to end and waits up to `espera_ms` for its guard to go.
Parada parar(int espera_ms = 10000);

// Inside the listener, before it starts listening: takes the guard and arms the stop request.
// When another process asks `parar`, `antes_de_salir` runs on a thread of its own (it may wait
// for a pass to finish) and then the process ends at once with status 0. False, with nothing
// armed, when another listener holds the guard.
bool reservar(std::function<void()> antes_de_salir);

}  // namespace escucha
