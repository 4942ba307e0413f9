/*
 * Reads files whole and replaces them whole. A write takes a unique name in the destination's own
 * folder, fills that file through the platform layer and renames it into place; sharing the folder
 * keeps the rename within one file system. Naming and renaming can also be called separately,
 * around a writer of the caller's own. Interrupted writes are recognised later by the shape of
 * their names, so the suffix format and the clean-up pattern must change together.
 */
#include "foundation/archivos.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/archivos_plataforma.hpp"
#include "foundation/nombres.hpp"

namespace archivos {

std::optional<std::string> leer_bytes(const fs::path& archivo) {
    std::ifstream entrada(archivo, std::ios::binary);
    if (!entrada) return std::nullopt;
    // One read of the size the file has now (large caches are megabytes), then whatever it
    // grew by meanwhile.
    std::string bytes;
    std::error_code ec;
    const std::uintmax_t previsto = fs::file_size(archivo, ec);
    // On failure `file_size` returns the largest possible number, so `ec` must be checked before
    // resizing. The buffer then stays empty and the second read takes the whole file.
    if (!ec) bytes.resize(static_cast<std::size_t>(previsto));
    entrada.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank from 100 to 80 bytes gives a count of 80, which drops the zero padding,
    // and sets end-of-file, so the second read is skipped.
    bytes.resize(static_cast<std::size_t>(entrada.gcount()));
    if (entrada.bad()) return std::nullopt;
    if (!entrada.eof()) {
        std::ostringstream resto;
        resto << entrada.rdbuf();
        if (entrada.bad()) return std::nullopt;
        bytes += std::move(resto).str();
    }
    return bytes;
}

fs::path temporal_para(const fs::path& destino) {
    static std::atomic<unsigned> contador{0};
    thread_local std::mt19937_64 azar{std::random_device{}()};
    char sufijo[64];
    // The mask keeps the random part to exactly eight hex digits, as the clean-up pattern expects.
    // The counter is shared by all threads, while each thread has its own generator and needs no
    // lock.
    std::snprintf(sufijo, sizeof sufijo, ".%ld.%u.%08llx.tmp", plataforma::id_proceso(),
                  contador.fetch_add(1), static_cast<unsigned long long>(azar() & 0xffffffffu));
    // The suffix must not push the name past the system's limit: the destination's part is cut
    // (at a whole code point) to leave it room. Only the suffix has to be unique.
    std::string nombre = texto_de(destino.filename());
    const std::size_t de_sufijo = std::char_traits<char>::length(sufijo);
    const nombres::Medida m = nombres::medida_del_sistema();
    // At least one unit is left for the name, so the unsigned subtraction below cannot wrap. With
    // a limit of 255 and a suffix of 25, up to 230 units of the name stay.
    const std::size_t limite = std::max(nombres::limite_del_sistema(), de_sufijo + 1);
    if (nombres::largo(nombre, m) + de_sufijo > limite)
        nombre = nombres::cortar_en_punto(nombre, limite - de_sufijo, m);
    nombre += sufijo;
    return destino.parent_path() / fs::path(std::u8string(nombre.begin(), nombre.end()));
}

int quitar_temporales_viejos(const fs::path& carpeta, std::chrono::seconds edad) {
    // The suffix of `temporal_para`: process id, counter, eight hex digits, ".tmp".
    static const std::regex nuestro(R"(.+\.-?[0-9]+\.[0-9]+\.[0-9a-f]{8}\.tmp)");
    int quitados = 0;
    try {
        std::error_code ec;
        const auto ahora = fs::file_time_type::clock::now();
        for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
            // Each entry has its own error code, so a file that vanishes meanwhile is skipped
            // without ending the walk.
            std::error_code e;
            if (!it->is_regular_file(e) || e) continue;
            // The whole name must match: "a.json.4312.7.0a1b2c3d.tmp" does, "notes.tmp" does not
            // and is left alone.
            if (!std::regex_match(texto_de(it->path().filename()), nuestro)) continue;
            const auto cuando = fs::last_write_time(it->path(), e);
            if (e || ahora - cuando <= edad) continue;
            if (fs::remove(it->path(), e) && !e) ++quitados;
        }
    } catch (...) {
        // Cleaning up is never a reason to fail.
    }
    return quitados;
}

void colocar(const fs::path& temporal, const fs::path& destino) {
    std::error_code ec;
    fs::rename(temporal, destino, ec);
    if (!ec) return;
    // A second error code, so that removing the temporary does not overwrite the rename's reason
    // used in the message.
    std::error_code ignorado;
    fs::remove(temporal, ignorado);
    throw std::runtime_error("no pude escribir " + texto_de(destino) + " (" + ec.message() + ")");
}

void escribir(const fs::path& destino, std::string_view bytes) {
    const fs::path temporal = temporal_para(destino);
    const std::string error = plataforma::crear_con(temporal, bytes);
    // A failed write may leave part of the file behind, so it is removed before raising; `destino`
    // has not been touched yet.
    if (!error.empty()) {
        std::error_code ignorado;
        fs::remove(temporal, ignorado);
        throw std::runtime_error("no pude escribir " + texto_de(destino) + " (" + error + ")");
    }
    colocar(temporal, destino);
}

bool crear_carpetas(const fs::path& carpeta) {
    std::error_code ec;
    if (carpeta.empty()) return false;
    if (fs::is_directory(carpeta, ec)) return true;
    // Missing parents first, from the outermost down, so each new one is created owner-only.
    std::vector<fs::path> faltan;
    // For /a/b/c with only /a present this collects c, then b, and the reverse walk creates b
    // first.
    for (fs::path p = carpeta; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        faltan.push_back(p);
        // A root is its own parent; without this stop a missing one, such as an absent drive,
        // would loop for ever.
        if (p == p.parent_path()) break;
    }
    for (auto it = faltan.rbegin(); it != faltan.rend(); ++it) plataforma::crear_carpeta(*it);
    // Results of the single creations are ignored: a folder that another process made meanwhile
    // counts as success.
    return fs::is_directory(carpeta, ec);
}

Exclusivo::Exclusivo(const fs::path& archivo) {
    fs::path cerrojo = archivo;
    // The lock needs a file of its own, since each write replaces `archivo` by a rename and a lock
    // on it would stay with the old file.
    cerrojo += ".lock";
    descriptor_ = plataforma::bloquear(cerrojo);
}

Exclusivo::~Exclusivo() {
    if (descriptor_ >= 0) plataforma::desbloquear(descriptor_);
}

void solo_dueno(const fs::path& ruta) {
    plataforma::solo_dueno(ruta);
}

std::string texto_de(const fs::path& ruta) {
    // `u8string` gives UTF-8 on every platform, where `string` would use the narrow encoding on
    // Windows.
    const std::u8string u = ruta.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace archivos
