// The single entry point for listening data: each call goes to Last.fm or to Spotify, as the
// configuration's `servicio` says at that moment ("spotify" exactly means Spotify), and gets a
// neutral value where Spotify has no such data. Also tells which rotation items the configured
// service can produce.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config.hpp"
#include "listening/lastfm_datos.hpp"
#include "listening/reproductor_local.hpp"
#include "listening/sonando.hpp"

namespace datos {

using lastfm_datos::Avisar;
using lastfm_datos::Horarios;
using lastfm_datos::ItemBanda;
using lastfm_datos::ItemDisco;
using lastfm_datos::ItemEstilo;
using lastfm_datos::ItemNuevo;
using lastfm_datos::Tema;

bool es_spotify(const Config& cfg);
// `servicio` "sistema": this computer's player, which says what plays and keeps no history, so
// every list is empty and every summary wallpaper is left out, without any request.
bool es_sistema(const Config& cfg);

std::vector<ItemDisco> top_discos(const Config& cfg, const std::string& periodo, int n);
std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n);
std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n);
std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar = {});
// Spotify and this computer's player only: the playing track (the player's faults go to
// `avisar`; raises when the players cannot be asked). The engine asks Last.fm itself, so with
// Last.fm this is always nothing.
std::optional<Sonando> sonando(const Config& cfg, const reproductor_local::Avisar& avisar = {});
std::optional<Tema> top_tema(const Config& cfg, const std::string& periodo);
std::optional<ItemNuevo> artista_nuevo(const Config& cfg);
std::optional<ItemNuevo> disco_nuevo(const Config& cfg);
// With Spotify an empty histogram (no `franjas`, the "empty map").
Horarios horarios(const Config& cfg, const Avisar& avisar = {});

// Nothing when nothing is missing (Last.fm); with Spotify the types and periods it knows.
std::optional<std::pair<std::set<std::string>, std::set<std::string>>> limitaciones(
    const Config& cfg);
// Whether the configured service can produce the rotation item "tipo|periodo|cantidad".
bool permitido(const Config& cfg, const std::string& clave);
// The keys `permitido` accepts, sorted by their text.
std::vector<std::string> solo_lo_permitido(const Config& cfg,
                                           const std::vector<std::string>& claves);

}  // namespace datos
