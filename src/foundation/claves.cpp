#include "foundation/claves.hpp"

namespace claves {

const char* const LASTFM = FONDALIA_LASTFM_KEY;

}  // namespace claves
