// Pruning the now-playing folder to its size budget, newest files first.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <system_error>
#include <tuple>
#include <vector>

#include "engine/interrupcion.hpp"
#include "foundation/archivos.hpp"
#include "foundation/registro.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;

// Time and size are read once, so sorting and adding up work on fixed values even if the folder
// changes meanwhile.
struct Archivo {
    fs::path ruta;
    fs::file_time_type cuando;
    std::uintmax_t bytes;
};

bool termina_en_jpg(const fs::path& p) {
    // Compares the last four characters of the name, so a file called just ".jpg" counts too,
    // although `extension()` would be empty for it.
    std::string n = archivos::texto_de(p.filename());
    if (n.size() < 4) return false;
    n = n.substr(n.size() - 4);
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n == ".jpg";
}

std::vector<Archivo> jpgs_de(const fs::path& carpeta) {
    std::vector<Archivo> archivos;
    std::error_code ec;
    // The error-code forms end the loop instead of throwing, and what was listed so far is still
    // returned.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (!termina_en_jpg(it->path())) continue;
        std::error_code e1, e2;
        const auto cuando = fs::last_write_time(it->path(), e1);
        const auto bytes = fs::file_size(it->path(), e2);
        // A file whose time or size cannot be read is left out: neither counted nor deleted.
        if (!e1 && !e2) archivos.push_back({it->path(), cuando, bytes});
    }
    return archivos;
}

}  // namespace

void podar(const fs::path& carpeta, double limite_mb, const std::optional<fs::path>& salvo) {
    archivos::quitar_temporales_viejos(carpeta);
    try {
        const double presupuesto = limite_mb * 1024 * 1024;
        std::vector<Archivo> archivos = jpgs_de(carpeta);
        std::sort(archivos.begin(), archivos.end(), [](const Archivo& a, const Archivo& b) {
            // Newest first; size and path break ties, so the order does not depend on the
            // directory's.
            return std::tie(a.cuando, a.bytes, a.ruta) > std::tie(b.cuando, b.bytes, b.ruta);
        });
        std::error_code ec;
        // Canonical paths let `salvo` match its file even when the two are spelled differently.
        const auto salvado = salvo ? fs::weakly_canonical(*salvo, ec) : fs::path();
        std::uintmax_t guardados = 0;
        int borrados = 0;
        for (const Archivo& a : archivos) {
            std::error_code e;
            const bool es_salvo = salvo && fs::weakly_canonical(a.ruta, e) == salvado;
            // A file that does not fit does not end the walk. With a limit of 500 MB and files of
            // 300, 250 and 100 MB from the newest, 300 stays, 250 goes (550 is too much) and 100
            // stays (400). `salvo` stays even over the limit and still uses up room for the older
            // files.
            if (es_salvo || static_cast<double>(guardados + a.bytes) <= presupuesto) {
                guardados += a.bytes;
            } else if (fs::remove(a.ruta, e) && !e) {
                ++borrados;
            } else {
                guardados += a.bytes;  // could not go: it still takes its room
            }
        }
        if (borrados > 0) {
            registro::registrar("    poda: borre " + std::to_string(borrados) +
                                " fondos viejos, la carpeta queda en " +
                                std::to_string(guardados / (1024 * 1024)) + " MB");
        }
    } catch (...) {
        // Pruning never fails a pass.
    }
}

}  // namespace now_playing
