// Windows: the shell opens the address with the user's default browser.
#include <windows.h>

// After windows.h, which defines its types.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "desktop/navegador.hpp"

namespace navegador {

void abrir(const std::string& direccion) {
    int n = MultiByteToWideChar(CP_UTF8, 0, direccion.c_str(), -1, nullptr, 0);
    std::wstring ancha(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, direccion.c_str(), -1, ancha.data(), n);
    auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", ancha.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (r <= 32) throw std::runtime_error("No pude abrir el navegador.");
}

}  // namespace navegador
