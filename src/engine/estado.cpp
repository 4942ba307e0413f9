/*
 * Reads the state whole but writes it by merging, on one shared path.
 */
#include "engine/estado.hpp"

#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"

namespace now_playing {

Estado leer_estado() {
    return json_archivo::leer_objeto_ordenado(rutas::ESTADO());
}

void guardar_estado(const Estado& claves) {
    // Leaving a key out of `claves` does not delete it.
    json_archivo::fusionar(rutas::ESTADO(), claves);
}

}  // namespace now_playing
