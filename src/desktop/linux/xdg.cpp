/*
 * Resolves the user's folders from the environment and replaces files by way of a temporary one. A
 * variable that is unset, empty or relative counts as absent. Configuration and data then fall
 * back to folders under home.
 */
#include "desktop/linux/xdg.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace xdg {

namespace {

std::optional<fs::path> absoluta(const char* variable) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return std::nullopt;
    fs::path p(v);
    if (!p.is_absolute()) return std::nullopt;  // relative values are invalid and ignored
    return p;
}

// With HOME unset or empty the defaults hang from the root: config() gives /.config.
fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::path("/");
}

}  // namespace

fs::path config() {
    return absoluta("XDG_CONFIG_HOME").value_or(home() / ".config");
}

fs::path datos() {
    return absoluta("XDG_DATA_HOME").value_or(home() / ".local" / "share");
}

std::optional<fs::path> runtime() {
    return absoluta("XDG_RUNTIME_DIR");
}

void escribir_atomico(const fs::path& archivo, const std::string& texto) {
    auto falla = [&](const std::string& que, int error) {
        throw std::runtime_error("no pude " + que + " " + archivo.string() + ": " +
                                 std::strerror(error));
    };
    std::error_code ec;
    fs::create_directories(archivo.parent_path(), ec);
    if (ec) falla("crear la carpeta de", ec.value());
    fs::path temporal = archivo;
    // Sharing the target's folder keeps the rename within one directory, so it can replace the
    // file in one step.
    temporal += ".tmp";
    {
        std::ofstream f(temporal, std::ios::binary | std::ios::trunc);
        if (!f) falla("escribir", errno ? errno : EACCES);
        f << texto;
        // Closing flushes what is still buffered, so a full disk shows here, while the old file is
        // intact.
        f.close();
        if (!f) {
            int e = errno ? errno : EIO;
            fs::remove(temporal, ec);
            falla("escribir", e);
        }
    }
    fs::rename(temporal, archivo, ec);
    if (ec) {
        // Kept before the clean-up, because remove() overwrites ec and the rename's reason with
        // it.
        int e = ec.value();
        fs::remove(temporal, ec);
        falla("reemplazar", e);
    }
}

}  // namespace xdg
