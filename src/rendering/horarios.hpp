// The listening clock: 24 wedges, one per hour, reaching further and shining brighter the more
// plays the hour had, around a hole that names the peak hour and its share of all plays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "listening/lastfm_datos.hpp"
#include "rendering/imagen/imagen.hpp"
#include "rendering/modos_colores.hpp"

namespace modos {

// The clock of the hourly rows, with the texts in `idioma_actual()`.
imagen::Imagen reloj_horarios(const std::vector<lastfm_datos::Franja>& filas,
                              const std::optional<std::string>& titulo,
                              const imagen::Color& acento = ACENTO_RESPALDO);

}  // namespace modos
