// Running a helper program (gsettings, feh, swaymsg...) straight from an argument vector, without
// a shell, so that no path or name is ever read as shell syntax. Backends take the runner as a
// parameter, which lets tests check the commands they would run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace proceso {

using Argumentos = std::vector<std::string>;

struct Resultado {
    int estado = 0;  // exit status; 127 when the program could not be started, 128+n for signal n
    std::string salida;  // standard output
    std::string error;   // standard error
};

using Ejecutor = std::function<Resultado(const Argumentos&)>;

// Starts argv[0] (searched on PATH) with the arguments, standard input empty, and waits for it,
// at most `segundos` (then it is killed and the status is 124).
Resultado ejecutar(const Argumentos& argv, int segundos = 30);

// The first line of a program's complaint, for error messages ("" when it said nothing).
std::string primera_linea(const std::string& texto);

}  // namespace proceso
