/*
 * Answers questions about another process from its /proc/<pid> folder. The small readers build on
 * each other: `datos` takes the executable's path and the raw environment and puts them through
 * the same path calculation this program uses for itself. A process may end between two reads, so
 * failures come back as empty or false results and callers must check for them.
 */
#include "desktop/linux/procesos.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "foundation/rutas.hpp"

namespace procesos {

namespace {

fs::path de(pid_t pid) {
    return fs::path("/proc") / std::to_string(pid);
}

}  // namespace

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    // Copies to the end of the stream without asking for a size first, because /proc files report
    // a size of zero.
    s << f.rdbuf();
    return s.str();
}

bool del_usuario(pid_t pid) {
    struct stat st {};
    return pid > 0 && stat(de(pid).c_str(), &st) == 0 && st.st_uid == getuid();
}

std::vector<std::string> argumentos(pid_t pid) {
    const std::string crudo = leer(de(pid) / "cmdline");
    std::vector<std::string> argv;
    for (std::size_t i = 0; i < crudo.size();) {
        std::size_t f = crudo.find('\0', i);
        if (f == std::string::npos) f = crudo.size();
        // Empty words are kept and the closing NUL adds none: "a", NUL, NUL, "b", NUL gives "a",
        // "" and "b".
        argv.push_back(crudo.substr(i, f - i));
        i = f + 1;
    }
    return argv;
}

std::string entorno(pid_t pid) {
    return leer(de(pid) / "environ");
}

std::optional<std::string> variable(const std::string& crudo, const std::string& nombre) {
    // The "=" keeps HOME from matching HOMEPAGE=x. A variable set to nothing gives an empty text,
    // not nullopt.
    const std::string clave = nombre + "=";
    for (std::size_t i = 0; i < crudo.size();) {
        std::size_t f = crudo.find('\0', i);
        if (f == std::string::npos) f = crudo.size();
        if (crudo.compare(i, clave.size(), clave) == 0)
            return crudo.substr(i + clave.size(), f - i - clave.size());
        i = f + 1;
    }
    return std::nullopt;
}

fs::path ejecutable(pid_t pid) {
    std::error_code ec;
    std::string exe = fs::read_symlink(de(pid) / "exe", ec).string();
    if (ec) return {};
    // The kernel adds this mark once the running file has been removed or replaced on disk.
    if (const auto borrado = exe.find(" (deleted)"); borrado != std::string::npos)
        exe.erase(borrado);
    return exe;
}

fs::path datos(pid_t pid) {
    const fs::path exe = ejecutable(pid);
    if (exe.empty()) return {};
    const std::string crudo = entorno(pid);
    rutas::Entorno e;
    e.xdg_data_home = variable(crudo, "XDG_DATA_HOME");
    fs::path home = variable(crudo, "HOME").value_or("");
    if (home.empty()) {
        std::error_code ec;
        home = fs::read_symlink(de(pid) / "cwd", ec);  // where the program itself would fall back
    }
    return rutas::calcular(exe.parent_path(), e, home).DATOS;
}

bool tiene_abierto(pid_t pid, const fs::path& archivo) {
    const fs::path fds = de(pid) / "fd";
    std::error_code ec;
    // The links under fd hold resolved paths, so the path sought must be resolved too before
    // comparing.
    fs::path objetivo = fs::weakly_canonical(archivo, ec);
    if (ec) objetivo = archivo;
    DIR* d = opendir(fds.c_str());
    if (!d) return false;
    bool hallado = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // Pipes and sockets read as texts such as "pipe:[123]", which match no resolved path; a
        // descriptor closed meanwhile only sets `ec`.
        const fs::path abierto = fs::read_symlink(fds / e->d_name, ec);
        if (!ec && abierto == objetivo) {
            hallado = true;
            break;
        }
    }
    closedir(d);
    return hallado;
}

bool misma_carpeta(const fs::path& a, const fs::path& b) {
    auto normal = [](const fs::path& p) {
        std::error_code ec;
        fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
        if (ec) r = p.lexically_normal();
        // Drops a trailing slash: "/a/b/" has no file name, so its parent "/a/b" is compared.
        return r.has_filename() ? r : r.parent_path();
    };
    const fs::path na = normal(a), nb = normal(b);
    // An empty path matches nothing, not even another empty one, so an unknown data folder is
    // never taken for ours.
    return !na.empty() && na == nb;
}

}  // namespace procesos
