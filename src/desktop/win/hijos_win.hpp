// Child processes on Windows: started without a console window, the arguments quoted by the
// rules the C runtime reads them back with, standard output and error captured as text.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace hijos {

struct Resultado {
    int codigo = 0;      // exit code
    std::string salida;  // standard output, as UTF-8
    std::string error;   // standard error, as UTF-8
};

// Thrown when the program cannot be started, or is ended after running past its time limit.
struct NoCorrio : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One command-line argument quoted for CommandLineToArgvW and the C runtime.
std::wstring citar(const std::wstring& argumento);

// The wide text of UTF-8 text, and back.
std::wstring ancho(const std::string& utf8);
std::string utf8(const std::wstring& texto);

// The full path of a tool of the system folder (`relativa` under System32, e.g. "schtasks.exe"
// or "WindowsPowerShell\\v1.0\\powershell.exe"). Tools are always started by this path: a
// bare name would be searched first in the program's own folder and the current folder, where
// anyone who can write there could plant a program of the same name.
std::wstring del_sistema(const std::wstring& relativa);

// For the checks of the engine's life only: makes `del_sistema` look in `carpeta` instead of the
// system folder (a recording stand-in of a tool lives there). Empty: the system folder again.
void fijar_carpeta_de_herramientas(const std::filesystem::path& carpeta);

// Runs `programa` (a full path, started as it is without any search; or a name searched on PATH)
// with `argumentos` and waits at most `segundos` seconds. Output is decoded from the console's code
// page unless it is UTF-16 (a byte-order mark, or the pattern of ASCII text in UTF-16). Raises
// NoCorrio.
Resultado ejecutar(const std::wstring& programa, const std::vector<std::wstring>& argumentos,
                   int segundos = 60);

}  // namespace hijos
