// What /proc tells about this user's other processes: their command line, environment, data
// folder and open files. Internal to desktop's Linux layer.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace procesos {

namespace fs = std::filesystem;

// The whole file, empty when it cannot be read.
std::string leer(const fs::path& p);

// Whether /proc/<pid> exists and belongs to this user.
bool del_usuario(pid_t pid);

// The command line's words.
std::vector<std::string> argumentos(pid_t pid);

// The process's environment at its start, raw ("NAME=value" texts separated by NUL).
std::string entorno(pid_t pid);

// One variable of a raw environment; nothing when unset.
std::optional<std::string> variable(const std::string& crudo, const std::string& nombre);

// The executable's path ("(deleted)" dropped); empty when it cannot be read.
fs::path ejecutable(pid_t pid);

// The data folder the process uses, by the same rules as this program's (its executable's folder,
// XDG_DATA_HOME and HOME of its environment); empty when it cannot be told.
fs::path datos(pid_t pid);

// Whether the process holds `archivo` open.
bool tiene_abierto(pid_t pid, const fs::path& archivo);

// Two paths naming the same folder, made absolute and with links resolved where they exist.
bool misma_carpeta(const fs::path& a, const fs::path& b);

}  // namespace procesos
