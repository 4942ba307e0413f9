// The resident engine's lock: a named mutex in the session's namespace, held open for the life of
// the process and dropped by the system when it ends.
#include <windows.h>

#include "desktop/candado.hpp"

namespace candado {

namespace {

const wchar_t* const MUTEX = L"Fondalia.Servicio";

}  // namespace

bool reservar() {
    static HANDLE propio = nullptr;
    if (propio) return true;
    HANDLE h = CreateMutexW(nullptr, FALSE, MUTEX);
    const DWORD error = GetLastError();
    if (h && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    propio = h;  // a failure for another reason lets the engine run
    return true;
}

bool hay_uno_corriendo() {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, MUTEX);
    if (!h) return false;
    CloseHandle(h);
    return true;
}

}  // namespace candado
