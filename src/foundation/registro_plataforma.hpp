// The platform half of `registro` (linux/registro_linux.cpp, win/registro_win.cpp); internal to
// foundation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace registro::plataforma {

// A write to a closed standard output (`fondalia --una-vez | true`) must fail, not end the
// process. Called once before the first entry.
void no_morir_por_la_salida();

// Appends `bytes` to the log with one write, so that entries of concurrent processes never
// interleave; creates the file owner-only. A symbolic link in the log's place is removed (never
// followed) and a new file begins. False when it cannot.
bool anexar(const std::filesystem::path& log, std::string_view bytes);

// `bytes` with invalid UTF-8 sequences replaced by U+FFFD, so a damaged log stays readable text.
// Windows: the system's converter; Linux: by hand, as ICU does it.
std::string utf8_valido(const std::string& bytes);

}  // namespace registro::plataforma
