/*
 * Finds, measures and deletes the generated wallpapers in the given folders. Measuring and
 * deleting share one listing, so both cover the same kind of files. File-system errors are taken
 * as codes, so a file that fails is passed over and the work goes on.
 */
#include "window/limpieza.hpp"

#include <system_error>

#include "foundation/rutas.hpp"

namespace app {

namespace {

bool es_jpg(const fs::path& p) {
    const std::string e = p.extension().string();
    // Setting bit 0x20 lowers an ASCII capital, so 'J' (0x4A) compares as 'j' (0x6A); the length
    // test rules out ".jpeg".
    return e.size() == 4 && e[0] == '.' && (e[1] | 0x20) == 'j' && (e[2] | 0x20) == 'p' &&
           (e[3] | 0x20) == 'g';
}

// The regular ".jpg" files directly in `carpeta`; nothing when it cannot be listed.
std::vector<fs::path> jpgs_en(const fs::path& carpeta) {
    std::vector<fs::path> hallados;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        // A separate code, so that a file whose type cannot be read is left out without ending the
        // loop, which stops on `ec`.
        std::error_code ec_tipo;
        if (es_jpg(it->path()) && it->is_regular_file(ec_tipo)) hallados.push_back(it->path());
    }
    return hallados;
}

}  // namespace

std::vector<fs::path> carpetas_de_fondos() {
    return {rutas::RESUMEN(), rutas::AHORA()};
}

std::uintmax_t bytes_de_fondos(const std::vector<fs::path>& carpetas) {
    std::uintmax_t total = 0;
    for (const auto& carpeta : carpetas)
        for (const auto& archivo : jpgs_en(carpeta)) {
            std::error_code ec;
            const auto n = fs::file_size(archivo, ec);
            if (!ec) total += n;
        }
    return total;
}

int borrar_fondos(const std::vector<fs::path>& carpetas) {
    int borrados = 0;
    for (const auto& carpeta : carpetas)
        for (const auto& archivo : jpgs_en(carpeta)) {
            std::error_code ec;
            if (fs::remove(archivo, ec)) ++borrados;
        }
    return borrados;
}

std::optional<long long> megas_a_ofrecer(std::uintmax_t bytes) {
    constexpr std::uintmax_t MEGA = 1'000'000;
    if (bytes < MEGA) return std::nullopt;
    // Whole-number arithmetic: a double would round 2,500,000 / 1e6 the same way, but not every
    // half lands exactly on a binary fraction.
    std::uintmax_t megas = bytes / MEGA;
    const std::uintmax_t resto = bytes % MEGA;
    // 2,500,001 leaves a rest above half and gives 3; exactly 2,500,000 stays at 2 because 2 is
    // even.
    if (resto > MEGA / 2 || (resto == MEGA / 2 && megas % 2 == 1)) ++megas;
    return static_cast<long long>(megas);
}

void limpiar_de_la_cuenta_anterior() {
    std::error_code ec;
    fs::remove(rutas::de_datos("tops_lastfm.json"), ec);
    fs::remove(rutas::ESTADO(), ec);
    borrar_fondos({rutas::RESUMEN()});
}

}  // namespace app
