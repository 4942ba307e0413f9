/*
 * Draws a batch of wallpapers from a text list: each row is looked up, its cover obtained, and the
 * result composed and saved under a name made from the artist and album found. A row that is not
 * found or fails to draw is noted and the batch goes on, while an unreadable list or a manifest
 * that cannot be written ends it with an exception. Images are written to a temporary and then
 * renamed, so a later run can take an existing file as finished and skip it.
 */
#include "rendering/curados.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/archivos.hpp"
#include "foundation/nombres.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "metadata/fuentes.hpp"
#include "rendering/generar_fondos.hpp"

namespace generar_fondos {

namespace {

namespace fs = std::filesystem;

// Gives UTF-8 on every platform; path::string() would use the native narrow encoding, which on
// Windows may lack some letters.
std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::string leer_todo(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    if (!f) throw std::runtime_error("no pude leer la lista " + utf8(archivo));
    std::ostringstream s;
    s << f.rdbuf();
    std::string t = s.str();
    if (t.rfind("\xEF\xBB\xBF", 0) == 0)
        t.erase(0, 3);  // a byte-order mark is not part of the first name
    return t;
}

}  // namespace

namespace {

// Writes through `escribir(temporary)` and renames into place; the temporary goes on failure.
template <class Escribir>
void colocar_entero(const fs::path& destino, Escribir escribir) {
    // What a pass killed while writing here left behind (up to 1.6 MB each) goes first.
    archivos::quitar_temporales_viejos(destino.parent_path());
    const fs::path tmp = archivos::temporal_para(destino);
    try {
        escribir(tmp);
        archivos::colocar(tmp, destino);
    } catch (...) {
        // The error_code form of remove does not throw, so a failed removal cannot replace the
        // exception being passed on.
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
}

}  // namespace

void guardar_entero(const imagen::Imagen& fondo, const fs::path& destino) {
    colocar_entero(destino, [&](const fs::path& tmp) { guardar(fondo, tmp); });
}

// Hands the image over to be consumed by the save. The lambda may move from it because
// colocar_entero calls it just once; after a failure the caller must not count on the image still
// being there.
void guardar_entero(imagen::Imagen&& fondo, const fs::path& destino) {
    colocar_entero(destino, [&](const fs::path& tmp) { guardar(std::move(fondo), tmp); });
}

std::vector<Fila> leer_lista(const fs::path& archivo) {
    std::vector<Fila> filas;
    std::istringstream s(leer_todo(archivo));
    for (std::string linea; std::getline(s, linea);) {
        linea = texto::sin_blancos_extremos(linea);
        if (linea.empty() || linea[0] == '#') continue;
        // Only the first bar splits: "A | B | C" is artist "A" and album "B | C". A row without a
        // bar has no album, while "A |" has an empty one; lote looks both up with an empty album.
        const std::size_t barra = linea.find('|');
        if (barra == std::string::npos) {
            filas.push_back({linea, std::nullopt});
        } else {
            filas.push_back({texto::sin_blancos_extremos(linea.substr(0, barra)),
                             texto::sin_blancos_extremos(linea.substr(barra + 1))});
        }
    }
    return filas;
}

int lote(const OpcionesLote& op, std::ostream& out) {
    fs::create_directories(rutas::CACHE_TAPAS());
    fs::create_directories(op.salida);
    std::vector<Fila> filas = leer_lista(op.lista);
    // A limit of 0 or less means the whole list.
    if (op.limite > 0 && static_cast<std::size_t>(op.limite) < filas.size())
        filas.resize(op.limite);

    // The area is process-wide, so one set earlier from a configuration would otherwise shape this
    // batch too.
    aplicar_juego(POR_DEFECTO);
    aplicar_area();

    nlohmann::json manifiesto = nlohmann::json::array();
    std::vector<std::string> fallidos;
    int hechos = 0;
    const int total = static_cast<int>(filas.size());
    for (int i = 0; i < total; ++i) {
        const Fila& f = filas[i];
        const std::string etiqueta = f.artista + (f.album ? " - " + *f.album : "");
        char cabeza[32];
        std::snprintf(cabeza, sizeof cabeza, "[%3d/%d] ", i + 1, total);
        out << cabeza << etiqueta << std::endl;

        const std::optional<fuentes::Meta> meta =
            fuentes::resolver(f.artista, f.album.value_or(""));
        if (!meta) {
            out << "    ! no aparecio en iTunes" << std::endl;
            fallidos.push_back(etiqueta);
            continue;
        }
        // This one record serves both as the text source for componer and as the manifest entry.
        nlohmann::json registro = *meta;
        fs::path destino = op.salida / fs::u8path(nombre_archivo(meta->artista, meta->album));
        std::error_code ec;
        // A file an older version named otherwise is still the album's file.
        const std::string previo = nombre_archivo_previo(meta->artista, meta->album);
        // The old name is taken only when no file has the new one. Since destino itself changes, a
        // forced run redraws over the old file instead of leaving two for the same album.
        if (!previo.empty() && !nombres::es_dispositivo(previo) && !fs::exists(destino, ec) &&
            fs::is_regular_file(op.salida / fs::u8path(previo), ec))
            destino = op.salida / fs::u8path(previo);
        registro["archivo"] = utf8(destino);
        // Files already there count as done, so the returned number is not just the ones drawn
        // now.
        if (fs::exists(destino, ec) && !op.forzar) {
            out << "    - ya existe, salteo" << std::endl;
            manifiesto.push_back(registro);
            ++hechos;
            continue;
        }
        // Covers the download, the drawing and the save, so a failure in one album leaves the rest
        // of the list to run.
        try {
            Tapa tapa = tener_tapa(meta->arte, texto::forma(meta->artista + meta->album));
            guardar_entero(componer(std::move(tapa.imagen), registro), destino);
            out << "    ok -> " << utf8(destino.filename()) << std::endl;
            manifiesto.push_back(registro);
            ++hechos;
        } catch (const std::exception& e) {
            out << "    ! error: " << e.what() << std::endl;
            fallidos.push_back(etiqueta);
        }
        // Kind to the catalogues and the image hosts.
        if (op.esperar)
            op.esperar();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }

    {
        // Written once, after the last row, with the albums drawn and those skipped as existing,
        // but not the failed ones. The false argument keeps accented letters as UTF-8 instead of
        // escapes.
        std::ofstream m(op.manifiesto, std::ios::binary | std::ios::trunc);
        m << manifiesto.dump(2, ' ', false) << '\n';
        if (!m) throw std::runtime_error("no pude escribir " + utf8(op.manifiesto));
    }
    out << "\nListos: " << hechos << "/" << total << "  ->  " << utf8(op.salida) << std::endl;
    if (!fallidos.empty()) {
        out << "No salieron: ";
        for (std::size_t k = 0; k < fallidos.size(); ++k) out << (k ? "; " : "") << fallidos[k];
        out << std::endl;
    }
    return hechos;
}

}  // namespace generar_fondos
