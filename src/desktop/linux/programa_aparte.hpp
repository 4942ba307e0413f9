// Passes in processes of their own, as the Linux layer runs them: a fork of the resident loop
// (pasada_aparte_linux.cpp) or another program started by a small resident process that must not
// load what a pass loads, the players' listener (programa_aparte_linux.cpp). Internal to desktop
// and to the Linux listener.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace residentes {

// Runs `programa` with `argumentos` and this process's environment plus `entorno` ("NOMBRE=valor"
// each, replacing a variable of the same name), and waits for it. The program never outlives the
// caller. Returns nothing when it ended with status 0, else a text saying how it ended instead
// (status, signal, or could not be started: status 127).
std::optional<std::string> correr_programa_aparte(const std::filesystem::path& programa,
                                                  const std::vector<std::string>& argumentos,
                                                  const std::vector<std::string>& entorno);

// Writes whatever sits in the standard buffers, so that a child, which starts with a copy of
// them, never writes it a second time.
void vaciar_salidas();

// Waits for the pass's process `hijo`; nothing when it ended with status 0, else how it ended.
std::optional<std::string> esperar_pasada(pid_t hijo);

}  // namespace residentes
