#include <stdlib.h>

#include <system_error>

#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace rutas {

// The C runtime keeps the executable's full path, so no system header is needed here.
fs::path ejecutable() {
    wchar_t* exe = nullptr;
    if (_get_wpgmptr(&exe) == 0 && exe != nullptr && *exe != L'\0') return fs::path(exe);
    return {};
}

fs::path carpeta_del_programa() {
    fs::path exe = ejecutable();
    if (!exe.empty()) return exe.parent_path();
    std::error_code ec;
    return fs::current_path(ec);
}

}  // namespace rutas
