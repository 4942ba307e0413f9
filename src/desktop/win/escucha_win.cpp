// The listener's log-on start as a value of the user's Run key, written and read with the
// registry API: the shell starts every command there at log-on, for this user only, needs no
// rights beyond the user's own and no shell link. The guard and the stop request are named
// kernel objects of the session, which the system drops with the last process that holds them.
#include <windows.h>

#include <memory>
#include <vector>

#include "desktop/escucha.hpp"
#include "desktop/residentes.hpp"
#include "desktop/win/hijos_win.hpp"

namespace escucha {

namespace {

const wchar_t* const RUN = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The watcher's side: waits for the stop request, lets the listener finish what it does, and
// ends the process without running destructors under the feet of the listening thread.
struct Vigia {
    HANDLE evento;
    std::function<void()> antes_de_salir;
};

DWORD WINAPI vigilar(void* dato) {
    std::unique_ptr<Vigia> v(static_cast<Vigia*>(dato));
    if (WaitForSingleObject(v->evento, INFINITE) != WAIT_OBJECT_0) return 0;
    if (v->antes_de_salir) v->antes_de_salir();
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace

std::string donde() {
    return "HKCU\\" + hijos::utf8(RUN);
}

std::string linea(const fs::path& programa) {
    return "\"" + hijos::utf8(programa.wstring()) + "\" --escuchar";
}

bool al_iniciar(bool si, const fs::path& programa) {
    const std::wstring valor = hijos::ancho(NOMBRE);
    if (!si) {
        const LSTATUS r = RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN, valor.c_str());
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    }
    const std::wstring texto = hijos::ancho(linea(programa));
    HKEY clave = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &clave,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS r = RegSetValueExW(clave, valor.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(texto.c_str()),
                                     static_cast<DWORD>((texto.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(clave);
    return r == ERROR_SUCCESS;
}

std::optional<std::string> al_iniciar_sesion() {
    const std::wstring valor = hijos::ancho(NOMBRE);
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN, valor.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> texto(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(texto.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, RUN, valor.c_str(), RRF_RT_REG_SZ, nullptr, texto.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return hijos::utf8(texto.data());
}

bool hay_una_corriendo() {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, hijos::ancho(CANDADO).c_str());
    if (!h) return false;
    CloseHandle(h);
    return true;
}

bool arrancar(const fs::path& programa) {
    if (hay_una_corriendo()) return true;
    return residentes::lanzar(programa, {"--escuchar"});
}

Parada parar(int espera_ms) {
    HANDLE evento = OpenEventW(EVENT_MODIFY_STATE, FALSE, hijos::ancho(PARADA).c_str());
    if (!evento) return hay_una_corriendo() ? Parada::sigue : Parada::ninguna;
    SetEvent(evento);
    Parada r = Parada::sigue;
    for (int esperado = 0;; esperado += 50) {
        if (!hay_una_corriendo()) {
            r = Parada::parada;
            break;
        }
        if (esperado >= espera_ms) break;
        Sleep(50);
    }
    // Closed only now, so that the request stays standing while the listener finishes.
    CloseHandle(evento);
    return r;
}

bool reservar(std::function<void()> antes_de_salir) {
    // The stop request exists before the guard: whoever sees the guard can always reach it.
    // Manual reset: a request stands until the listener is gone.
    HANDLE evento = CreateEventW(nullptr, TRUE, FALSE, hijos::ancho(PARADA).c_str());
    HANDLE guarda = CreateMutexW(nullptr, FALSE, hijos::ancho(CANDADO).c_str());
    if (guarda && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(guarda);
        if (evento) CloseHandle(evento);
        return false;
    }
    // Both handles stay open for the life of the process. Without the event (no rights) the
    // listener still runs; it is then stopped only with the session.
    if (!evento) return true;
    auto* v = new Vigia{evento, std::move(antes_de_salir)};
    HANDLE hilo = CreateThread(nullptr, 0, vigilar, v, 0, nullptr);
    if (!hilo)
        delete v;
    else
        CloseHandle(hilo);
    return true;
}

}  // namespace escucha
