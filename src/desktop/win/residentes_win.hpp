// Pieces of the resident-engine stop that the Windows checks reach: reading another process's
// command line and the rule that picks the processes to stop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace residentes {

// The command line `proceso` was started with, read through the native process query (Windows
// 8.1 and later; the handle needs PROCESS_QUERY_LIMITED_INFORMATION). Nothing when the system
// cannot tell it.
std::optional<std::wstring> linea_de_ordenes(HANDLE proceso);

// Whether a process is a resident engine to stop: its executable's file name `exe` is the
// resident-engine executable, or it is `principal` (the main executable's file name) with an
// argument that is exactly "--servicio". Letter case is ignored in file names; a main executable
// whose command line cannot be read (`linea` empty) is left alone.
bool es_residente(const std::wstring& exe, const std::optional<std::wstring>& linea,
                  const std::wstring& principal);

}  // namespace residentes
