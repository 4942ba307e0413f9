#include <system_error>

#include "foundation/rutas.hpp"

namespace rutas {

fs::path carpeta_del_programa() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return exe.parent_path();
    return fs::current_path(ec);
}

}  // namespace rutas
