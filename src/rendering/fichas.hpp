// The cards: one record shown by the now-playing composer itself, with the summary caption at
// the foot of the content area. The top track of a period, and the artist and the album that
// are new this year with how often and since when they were played.
#pragma once

#include <optional>
#include <string>

#include "foundation/config.hpp"
#include "listening/lastfm_datos.hpp"
#include "rendering/imagen/imagen.hpp"

namespace modos {

// Cover-cache key of a card's image: the artist followed by the album, or by "x" for an artist
// card, in the form the now-playing step keys its covers with, so that names wholly in another
// script keep keys of their own and the top-track card finds the now-playing cover again.
std::string clave_de_ficha(const std::string& artista, const std::string& album);

// The play line: "<n> plays" and, with a first-play time, "   ·   since <d/m/y>".
std::string linea_de_escuchas(const lastfm_datos::ItemNuevo& item, const std::string& idioma);

// The card of a new artist (con_disco false) or a new album. None when its image cannot be
// fetched or read.
std::optional<imagen::Imagen> ficha_de(const lastfm_datos::ItemNuevo& item,
                                       const std::string& idioma, bool con_disco,
                                       const std::optional<std::string>& titulo);

// The card of the period's top track. None without a top track or when it resolves to no
// album; a failed cover download raises.
std::optional<imagen::Imagen> tema_top(const Config& cfg, const std::string& periodo,
                                       const std::optional<std::string>& titulo);

}  // namespace modos
