#include <windows.h>

#include <cstdio>

#include "consola.hpp"

namespace {

// A standard handle the parent passed in (a pipe, a file, a console it shares).
bool heredado(DWORD cual) {
    HANDLE h = ::GetStdHandle(cual);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void unirse_a_la_consola_del_padre() {
    const bool salida = heredado(STD_OUTPUT_HANDLE);
    const bool error = heredado(STD_ERROR_HANDLE);
    if (salida && error) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The C runtime set up no streams for a windowed program: open them on the console now.
    if (!salida && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!error && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}
