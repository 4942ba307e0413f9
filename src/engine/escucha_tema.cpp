// The track as the small listener hands it to the pass it starts.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/escucha_interna.hpp"

namespace now_playing {

std::string tema_en_texto(const std::optional<datos::Sonando>& tema) {
    if (!tema) return "null";
    const nlohmann::json j = {{"artista", tema->artista},
                              {"album", tema->album},
                              {"tema", tema->tema},
                              {"arte", tema->arte}};
    // The bus only carries valid UTF-8; a byte that is not would be replaced, not fail the step.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<datos::Sonando> tema_de_texto(const std::string& texto) {
    const auto j = nlohmann::json::parse(texto, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("el tema del oyente no se entiende");
    if (j.is_null()) return std::nullopt;
    auto campo = [&](const char* nombre) {
        const auto c = j.is_object() ? j.find(nombre) : j.end();
        if (c == j.end() || !c->is_string())
            throw std::runtime_error(std::string("el tema del oyente no se entiende: falta ") +
                                     nombre);
        return c->get<std::string>();
    };
    datos::Sonando tema;
    tema.artista = campo("artista");
    tema.album = campo("album");
    tema.tema = campo("tema");
    tema.arte = campo("arte");
    return tema;
}

}  // namespace now_playing
