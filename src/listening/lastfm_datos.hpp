// Listening data from Last.fm: the request convention, the JSON caches, the top lists with
// artist photos, genre tags and weighted styles, and the history analyses (new this year,
// hour histogram). Records are the listening-data records the whole program consumes; their
// JSON form is the one stored in tops_lastfm.json.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cache_json.hpp"
#include "foundation/config.hpp"
#include "listening/periodos.hpp"
#include "net/http.hpp"

namespace lastfm_datos {

using Json = nlohmann::ordered_json;
// Entries merged into a cache file: key order carries no meaning there (files are read as
// `json_archivo::Cache`, entries parsed when looked up).
using Cache = nlohmann::json;

// How long, in hours, a tops-cache entry stays fresh.
inline constexpr int HORAS_VIGENCIA = 6;
// Deezer's grey placeholder artist picture carries this digest (MD5 of nothing).
inline constexpr const char* DEEZER_VACIO = "d41d8cd98f00b204e9800998ecf8427e";
// Top artists of a period whose tags are read for the genre cloud.
inline constexpr int ARTISTAS_PARA_ESTILOS = 120;
// Recent-tracks pages (200 plays each) read for the listening clock.
inline constexpr int PAGINAS_HORARIOS = 15;
// One year for the history analyses: 366 days, in seconds.
inline constexpr long long UN_ANIO = 31622400;

// ---- Records --------------------------------------------------------------------------

struct ItemDisco {
    std::string artista, album;
    long long reproducciones = 0;
    std::string arte;  // cover at 770x770
    bool operator==(const ItemDisco&) const = default;
};

struct ItemBanda {
    std::string artista;
    long long reproducciones = 0;
    std::string arte;  // artist photo, or one of its covers
    bool operator==(const ItemBanda&) const = default;
};

struct ItemEstilo {
    std::string estilo;
    double peso = 0;
    bool operator==(const ItemEstilo&) const = default;
};

// (artist, track title); stored as a JSON array of two texts.
using Tema = std::pair<std::string, std::string>;

struct ItemNuevo {  // new artist (album empty) or new album of this year
    std::string artista, album;
    long long reproducciones = 0;
    long long desde = 0;  // start of the week it was first heard
    std::string arte;
    bool operator==(const ItemNuevo&) const = default;
};

struct Franja {
    int hora = 0;
    long long temas = 0;
    int porcentaje = 0;
    bool operator==(const Franja&) const = default;
};

// An hour histogram; `franjas` is empty only for the "empty map" of a source without one.
struct Horarios {
    std::vector<Franja> franjas;
    long long total = 0;
    std::optional<long long> desde;
    bool operator==(const Horarios&) const = default;
};

void to_json(Json& j, const ItemDisco& x);
void from_json(const Json& j, ItemDisco& x);
void to_json(Json& j, const ItemBanda& x);
void from_json(const Json& j, ItemBanda& x);
void to_json(Json& j, const ItemEstilo& x);
void from_json(const Json& j, ItemEstilo& x);
// The new-artist form has no `album` member.
void to_json(Json& j, const ItemNuevo& x);
void from_json(const Json& j, ItemNuevo& x);
void to_json(Json& j, const Horarios& x);
void from_json(const Json& j, Horarios& x);

// Progress: (1-based step, number of steps, name).
using Avisar = std::function<void(int, int, const std::string&)>;

// ---- Top lists and photos -------------------------------------------------------------

std::vector<ItemDisco> top_discos(const Config& cfg, const std::string& periodo, int n);
std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n);
std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n);
std::optional<Tema> top_tema(const Config& cfg, const std::string& periodo);

// The artist's photo address (cached for good in fotos_artista.json), or nothing. Never raises.
std::optional<std::string> foto_de_banda(const std::string& nombre, const Config* cfg = nullptr);

// ---- Genre tags -----------------------------------------------------------------------

using Tag = std::pair<std::string, long long>;

// At most 12 (name, count) pairs with count above 0, cached for good in tags_artista.json.
std::vector<Tag> tags_de(const Config& cfg, const std::string& artista);
// At most n styles, heaviest first; avisar (optional) before each artist's tags are read.
std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar = {});

// ---- History analyses -----------------------------------------------------------------

// The start of the week the binary search settles on where the artist (or its album, when
// album is given) shows in the weekly charts of the last year; or nothing.
std::optional<long long> primera_escucha(const Config& cfg, const std::string& nombre,
                                         const std::optional<std::string>& album = {});
std::optional<ItemNuevo> artista_nuevo(const Config& cfg);
std::optional<ItemNuevo> disco_nuevo(const Config& cfg);
// Histogram of the most recent plays (at most PAGINAS_HORARIOS pages of 200), by local hour.
Horarios horarios(const Config& cfg, const Avisar& avisar = {});

}  // namespace lastfm_datos
