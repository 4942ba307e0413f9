// The word cloud: genres or artist names sized by weight, heaviest nearest the centre of the
// content area, later words greyer and softer, over a soft halo of the accent colour.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "listening/lastfm_datos.hpp"
#include "rendering/imagen/imagen.hpp"
#include "rendering/modos_colores.hpp"

namespace modos {

// Given the number of words placed, the caption text.
using HacerTitulo = std::function<std::string(int)>;

// The cloud of `estilos` (heaviest first). Without a title maker no caption and a smaller strip
// at the foot; with one, a caption only when at least one word was placed.
imagen::Imagen nube(const std::vector<lastfm_datos::ItemEstilo>& estilos,
                    const HacerTitulo& hacer_titulo = {},
                    const imagen::Color& acento = ACENTO_RESPALDO);

// The halo backdrop: three concentric ellipses of the accent on a 96x60 miniature, blurred,
// enlarged, blurred again and grained.
imagen::Imagen _fondo_de_nube(const imagen::Color& acento);

}  // namespace modos
