// Resident engines on Windows: started detached without a console window; found with a process
// snapshot (executable names) and each candidate's command line read through the native process
// query, then ended with TerminateProcess. No PowerShell: it can be blocked by policy.
#include <windows.h>

#include <malloc.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/residentes.hpp"
#include "desktop/win/hijos_win.hpp"
#include "desktop/win/residentes_win.hpp"

namespace residentes {

namespace {

// NtQueryInformationProcess with ProcessCommandLineInformation (Windows 8.1 and later) gives the
// command line as a counted string right after its header.
struct Cadena {
    USHORT largo;
    USHORT capacidad;
    PWSTR texto;
};
using Consulta = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
constexpr int LINEA_DE_ORDENES = 60;

}  // namespace

std::optional<std::wstring> linea_de_ordenes(HANDLE proceso) {
    static const Consulta consulta = reinterpret_cast<Consulta>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (!consulta) return std::nullopt;
    ULONG largo = 0;
    consulta(proceso, LINEA_DE_ORDENES, nullptr, 0, &largo);
    if (largo < sizeof(Cadena)) return std::nullopt;
    std::vector<unsigned char> bufer(largo);
    if (consulta(proceso, LINEA_DE_ORDENES, bufer.data(), largo, &largo) < 0) return std::nullopt;
    const auto* c = reinterpret_cast<const Cadena*>(bufer.data());
    if (!c->texto) return std::wstring();
    return std::wstring(c->texto, c->largo / sizeof(wchar_t));
}

namespace {

bool lleva_servicio(const std::wstring& linea) {
    int n = 0;
    LPWSTR* argv = CommandLineToArgvW(linea.c_str(), &n);
    if (!argv) return false;
    bool si = false;
    for (int i = 1; i < n; ++i) si = si || std::wstring(argv[i]) == L"--servicio";
    LocalFree(argv);
    return si;
}

bool igual_sin_mayusculas(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool es_residente(const std::wstring& exe, const std::optional<std::wstring>& linea,
                  const std::wstring& principal) {
    if (igual_sin_mayusculas(exe, hijos::ancho(MOTOR()))) return true;
    return igual_sin_mayusculas(exe, principal) && linea && lleva_servicio(*linea);
}

const char* MOTOR() {
    return "FondaliaMotor.exe";
}

bool lanzar(const fs::path& programa, const std::vector<std::string>& argumentos) {
    std::wstring linea = hijos::citar(programa.wstring());
    for (const auto& a : argumentos) linea += L" " + hijos::citar(hijos::ancho(a));
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION p{};
    const std::wstring carpeta = programa.parent_path().wstring();
    if (!CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, carpeta.empty() ? nullptr : carpeta.c_str(), &inicio, &p))
        return false;
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    return true;
}

int parar(const fs::path& principal) {
    const std::wstring nombre = principal.filename().wstring();
    const DWORD propio = GetCurrentProcessId();
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (foto == INVALID_HANDLE_VALUE) return 0;
    int parados = 0;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL hay = Process32FirstW(foto, &e); hay; hay = Process32NextW(foto, &e)) {
        if (e.th32ProcessID == propio) continue;
        const std::wstring exe = e.szExeFile;
        // Names first: only these two are opened and asked for their command line.
        if (!igual_sin_mayusculas(exe, hijos::ancho(MOTOR())) && !igual_sin_mayusculas(exe, nombre))
            continue;
        HANDLE h = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                               FALSE, e.th32ProcessID);
        if (!h) continue;
        if (es_residente(exe, linea_de_ordenes(h), nombre) && TerminateProcess(h, 1)) {
            ++parados;
            WaitForSingleObject(h, 3000);  // the lock goes when the process is gone
        }
        CloseHandle(h);
    }
    CloseHandle(foto);
    return parados;
}

void devolver_memoria() {
    _heapmin();
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

}  // namespace residentes
