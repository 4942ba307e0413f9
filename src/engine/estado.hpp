// The state file (estado_now_playing.json): what the engine set last and when.
#pragma once

#include <nlohmann/json.hpp>

namespace now_playing {

// `ultima_clave`, `ultima_ruta`, `modo`, `ultimo_cambio`, `ultima_rotacion`.
using Estado = nlohmann::ordered_json;

// The state object; empty when the file is missing, unreadable or not a JSON object.
Estado leer_estado();

// Puts `claves` over the state on disk and writes the whole object back, so that keys written
// by someone else (the interruption never writes `ultima_rotacion`) stay. The merge runs under
// the file's lock and the file is replaced by rename, so concurrent passes never leave a part of
// it, and a link in its place is replaced, not followed. Raises when it cannot write.
void guardar_estado(const Estado& claves);

}  // namespace now_playing
