// The curated batch: a list of albums composed, like the now-playing wallpaper, into the curated
// folder from which the rotation item "curados" draws. A developer command (fondalia-curados).
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "rendering/imagen/imagen.hpp"

namespace generar_fondos {

// One row of the list: an artist and, possibly, an album.
struct Fila {
    std::string artista;
    std::optional<std::string> album;
    bool operator==(const Fila&) const = default;
};

// The list file read as UTF-8: lines trimmed, empty ones and those beginning with "#" skipped,
// "artist | album" split at the first "|", a line without one naming an artist alone. Raises
// when the file cannot be read.
std::vector<Fila> leer_lista(const std::filesystem::path& archivo);

struct OpcionesLote {
    std::filesystem::path lista;       // the list file
    int limite = 0;                    // only the first N rows (0: all)
    bool forzar = false;               // compose even when the output file exists
    std::filesystem::path salida;      // output folder
    std::filesystem::path manifiesto;  // where manifiesto.json goes
    // The pause after every row that got to composing; empty: a quarter of a second.
    std::function<void()> esperar;
};

// Saves a wallpaper (as `guardar` does) under a private temporary name beside its final name and
// renames it into place, so that a failed write (a full disk) never leaves a broken file that a
// later run would take as made, a concurrent pass never sees or hands the desktop half a file,
// and a link planted under the final name is replaced rather than written through.
void guardar_entero(const imagen::Imagen& fondo, const std::filesystem::path& destino);
// The same for a wallpaper no longer needed (a freshly composed one): its memory goes back while
// it is encoded. `fondo` is left empty.
void guardar_entero(imagen::Imagen&& fondo, const std::filesystem::path& destino);

// Runs the batch, printing its progress to `out`. Returns the number of rows done. Raises only
// when the list cannot be read or the manifest cannot be written; a row's failure is printed.
// Composes with the default typeface set and the factory area.
int lote(const OpcionesLote& op, std::ostream& out);

}  // namespace generar_fondos
