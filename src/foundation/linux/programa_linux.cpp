/*
 * Locates the program through the /proc/self/exe link; when that cannot be read, the executable
 * path is empty and the current directory stands in for the program's folder.
 */
#include <system_error>

#include "foundation/carpetas_del_sistema.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace rutas {

fs::path ejecutable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

fs::path carpeta_del_programa() {
    fs::path exe = ejecutable();
    if (!exe.empty()) return exe.parent_path();
    std::error_code ec;
    return fs::current_path(ec);
}

std::optional<fs::path> appdata_del_sistema() {
    return std::nullopt;
}

}  // namespace rutas
