// The single window on Windows: the named mutex "Fondalia_unica" (not owned, held by its handle
// for the life of the process) and the open window found by its title.
#include "desktop/instancia.hpp"

#include <windows.h>

#include "desktop/win/ancho_win.hpp"

namespace instancia {

using escritorio_win::ancho;

Reserva reservar() {
    // Never closed: the system drops it with the process.
    HANDLE h = CreateMutexW(nullptr, FALSE, ancho(NOMBRE).c_str());
    const DWORD error = GetLastError();
    if (h && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return Reserva::de_otra;
    }
    return Reserva::propia;
}

bool traer_al_frente(const std::string& titulo) {
    HWND h = FindWindowW(nullptr, ancho(titulo).c_str());
    if (!h) return false;
    ShowWindow(h, SW_RESTORE);
    SetForegroundWindow(h);
    return true;
}

void al_pedir_frente(std::function<void()>) {}

}  // namespace instancia
