/*
 * Reads JSON objects without throwing on bad content, and writes text over a file, throwing when
 * the stream fails.
 */
#include "engine/archivo_json.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace now_playing {

std::optional<nlohmann::ordered_json> leer_objeto(const std::filesystem::path& archivo) {
    std::ifstream entrada(archivo, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    // Without exceptions a syntax error, or an empty file, yields a discarded value, which the
    // object test below also rejects.
    auto valor = nlohmann::ordered_json::parse(bytes.str(), nullptr, /*allow_exceptions=*/false);
    if (!valor.is_object()) return std::nullopt;
    return valor;
}

std::string texto_json(const nlohmann::ordered_json& valor) {
    // Invalid UTF-8 becomes the replacement character instead of making `dump` throw.
    return valor.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

void escribir_archivo(const std::filesystem::path& archivo, const std::string& texto) {
    std::ofstream salida(archivo, std::ios::binary | std::ios::trunc);
    salida << texto;
    salida.close();
    // Checked after closing, since buffered bytes may only fail then.
    if (!salida) throw std::runtime_error("no pude escribir " + texto_de(archivo));
}

std::string texto_de(const std::filesystem::path& ruta) {
    const std::u8string u = ruta.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace now_playing
