// On Windows the listener stays in the engine's process (the media session's interfaces live
// there, and the engine's memory is handed back between passes).
#include "engine/escucha_interna.hpp"

namespace now_playing {

void pasar_a_la_escucha_aparte() {}

}  // namespace now_playing
