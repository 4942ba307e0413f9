#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <system_error>

#include "foundation/carpetas_del_sistema.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace rutas {

// The module file name of the process (the C runtime's _get_wpgmptr is missing from the msvcrt
// that mingw-w64 links against). Paths longer than MAX_PATH get a larger buffer.
fs::path ejecutable() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return {};
        if (n < exe.size()) return fs::path(exe.substr(0, n));
        if (exe.size() >= 32768) return {};
        exe.resize(exe.size() * 2);
    }
}

fs::path carpeta_del_programa() {
    fs::path exe = ejecutable();
    if (!exe.empty()) return exe.parent_path();
    std::error_code ec;
    return fs::current_path(ec);
}

std::optional<fs::path> appdata_del_sistema() {
    PWSTR ruta = nullptr;
    std::optional<fs::path> r;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &ruta)))
        r = fs::path(ruta);
    CoTaskMemFree(ruta);
    return r;
}

}  // namespace rutas
