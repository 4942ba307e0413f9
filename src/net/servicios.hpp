// Base addresses of the web services. Built-in defaults, overridden by an optional
// `servicios.json` in the data folder, e.g. {"lastfm": "http://127.0.0.1:8123"}.
#pragma once

#include <string>

namespace servicios {

// Keys: "lastfm", "deezer", "itunes", "musicbrainz", "coverartarchive", "wikidata",
// "spotify_cuentas", "spotify_api". Returns the base address without a trailing "/", to which
// the service's paths are appended (e.g. base("lastfm") + "/2.0/").
std::string base(const std::string& clave);

// How long an engine pass may take, in seconds, before its remaining requests fail:
// PLAZO_PASADA_S, well inside the ten minutes after which the scheduled task stops a pass. A
// positive number "plazo_pasada_s" in `servicios.json` may shorten it (tests), never lengthen it.
inline constexpr double PLAZO_PASADA_S = 240;
double plazo_pasada_s();

// Forgets the loaded overrides so the next `base` reads `servicios.json` again (tests).
void recargar();

}  // namespace servicios
