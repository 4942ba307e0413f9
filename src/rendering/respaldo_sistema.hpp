// The platform's own font fallback: a face that holds a character none of the typeface sets or
// the fixed fallbacks have (Thai, Devanagari, Ethiopic...). One file per platform, chosen in
// CMake.
#pragma once

#include <optional>

#include "rendering/imagen/tipografia.hpp"

namespace generar_fondos {

// An installed outline face holding the character, of the weight asked or the nearest the
// family has; with `color`, a colour face that draws it as a picture (emoji). Nothing when
// there is none. Slow (asks the system): callers keep the answer (imagen::fijar_busqueda_respaldo
// does).
std::optional<imagen::Respaldo> respaldo_del_sistema(const imagen::PedidoRespaldo& pedido);

}  // namespace generar_fondos
