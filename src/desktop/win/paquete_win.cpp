// The package identity, through GetCurrentPackageFullName looked up at run time: systems before
// Windows 8 (and Wine) lack it, and then the program is not packaged.
#include <windows.h>

#include <string>

#include "desktop/paquete.hpp"
#include "desktop/win/hijos_win.hpp"

namespace paquete {

namespace {

using Consulta = LONG(WINAPI*)(UINT32*, PWSTR);

Consulta consulta() {
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    if (!k) return nullptr;
    return reinterpret_cast<Consulta>(
        reinterpret_cast<void*>(GetProcAddress(k, "GetCurrentPackageFullName")));
}

constexpr LONG SIN_PAQUETE = 15700;  // APPMODEL_ERROR_NO_PACKAGE

}  // namespace

bool EMPAQUETADA() {
    static const bool empaquetada = [] {
        Consulta c = consulta();
        if (!c) return false;
        UINT32 largo = 0;
        const LONG r = c(&largo, nullptr);
        return r != SIN_PAQUETE && r != ERROR_SUCCESS;
    }();
    return empaquetada;
}

std::optional<std::string> nombre_completo() {
    Consulta c = consulta();
    if (!c || !EMPAQUETADA()) return std::nullopt;
    UINT32 largo = 0;
    c(&largo, nullptr);
    if (largo == 0) return std::nullopt;
    std::wstring nombre(largo, L'\0');
    if (c(&largo, nombre.data()) != ERROR_SUCCESS) return std::nullopt;
    nombre.resize(wcsnlen(nombre.c_str(), nombre.size()));
    return hijos::utf8(nombre);
}

}  // namespace paquete
