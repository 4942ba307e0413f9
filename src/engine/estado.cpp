#include "engine/estado.hpp"

#include "engine/archivo_json.hpp"
#include "foundation/rutas.hpp"

namespace now_playing {

Estado leer_estado() {
    return leer_objeto(rutas::ESTADO()).value_or(Estado::object());
}

void guardar_estado(const Estado& claves) {
    Estado estado = leer_estado();
    estado.update(claves);
    escribir_archivo(rutas::ESTADO(), texto_json(estado));
}

}  // namespace now_playing
