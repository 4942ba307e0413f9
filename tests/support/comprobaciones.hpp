// What the check programs run under Wine share (they are plain programs, not GoogleTest): one
// printed line per check, a count of the failures for the exit status, and a file read whole.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace comprobaciones {

inline int fallos = 0;

// Prints "ok" or "FALLO" and what was checked; the line is flushed at once, so that it stays in
// order with what the programs it starts print.
inline void comprobar(bool bien, const std::string& que) {
    std::printf("%s %s\n", bien ? "ok   " : "FALLO", que.c_str());
    std::fflush(stdout);
    if (!bien) ++fallos;
}

// The file's bytes; empty when it cannot be read.
inline std::string leer(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace comprobaciones
