// Keys fixed when the program is built.
#pragma once

namespace claves {

// The default Last.fm API key, used until the configuration names another. Set by the build
// (FONDALIA_LASTFM_KEY) so that no key lives in the source.
extern const char* const LASTFM;

}  // namespace claves
