// The platform half of `archivos` (linux/archivos_linux.cpp, win/archivos_win.cpp); internal to
// foundation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace archivos::plataforma {

// The running process's id, to keep temporary names of concurrent processes apart.
long id_proceso();

// Creates `ruta` (which must not exist yet: never opens an existing file or follows a link)
// with owner-only permissions where the platform has them, and writes `bytes`. Returns "" on
// success, else the reason.
std::string crear_con(const std::filesystem::path& ruta, std::string_view bytes);

// Creates one folder whose parent exists, owner-only where the platform has it. True when it
// exists afterwards.
bool crear_carpeta(const std::filesystem::path& carpeta);

// Owner-only permissions on an existing file or folder; nothing where the platform has none.
void solo_dueno(const std::filesystem::path& ruta);

// Opens (creating it if needed) and locks `ruta` exclusively, waiting for another holder;
// the descriptor, or -1 without a lock.
int bloquear(const std::filesystem::path& ruta);
void desbloquear(int descriptor);

}  // namespace archivos::plataforma
