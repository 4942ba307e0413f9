// The now-playing interruption: what the user is playing, the wallpaper of that album, and the
// pruning of the folder where those wallpapers pile up (one file per track and look).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/config.hpp"
#include "listening/sonando.hpp"

namespace now_playing {

// What is playing, each part trimmed.
using Actual = datos::Sonando;

// Size limit of the now-playing folder, in MB of 1024 x 1024 bytes.
inline constexpr double LIMITE_AHORA_MB = 500;

// The track key: the key forms of artist, album and track joined by "|". Names in other scripts
// keep their own letters (texto::forma), so two such tracks never share a key.
std::string clave_de(const Actual& actual);

// What a Last.fm user.getrecenttracks reply says is playing: only its first entry counts, and
// only when marked "nowplaying". Raises "Last.fm <code>: <message>" for an error reply.
std::optional<Actual> leer_sonando(const nlohmann::json& respuesta);

// What is playing now, or nothing. Raises when the listening service cannot be asked, answers
// something that is not JSON, or answers with an error.
std::optional<Actual> sonando(const Config& cfg);

// Sets the wallpaper of `actual` (on every monitor or on the one of `interrumpir_en`) unless it
// is up already, and records it in the state. `seco`: report only, change nothing.
void interrumpir(const Config& cfg, const Actual& actual, bool seco = false);

// The path of the wallpaper for that track in the now-playing folder, made if needed, or nothing
// when no cover was found. `album` and `tema` may be empty; without `cfg` the default typefaces,
// language and area apply. When the catalogues know nothing of the album, `arte` (the player's
// own picture, see arte_del_reproductor) is the cover; a picture refused or not decodable is one
// log line and no cover. Raises when a catalogue's cover cannot be downloaded or composed, or the
// file cannot be written (no file is left behind then).
std::optional<std::filesystem::path> fondo_de(const std::string& artista, const std::string& album,
                                              const std::string& tema, const Config* cfg = nullptr,
                                              const std::string& arte = "");

// Keeps the newest ".jpg" files of `carpeta` within `limite_mb`, deleting the others; `salvo`
// always stays. Never raises.
void podar(const std::filesystem::path& carpeta, double limite_mb = LIMITE_AHORA_MB,
           const std::optional<std::filesystem::path>& salvo = std::nullopt);

}  // namespace now_playing
