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

// ---- Cache files ----------------------------------------------------------------------

// The cache in the file; empty when missing, unreadable or not an object.
json_archivo::Cache _leer(const std::filesystem::path& ruta);
// Merges the keys of d into what the file holds now, under the file's lock, through a private
// temporary and one rename. A cache that cannot be written is left as it was.
void _escribir(const std::filesystem::path& ruta, const Cache& d);
// `datos` of the tops-cache entry under clave when written less than HORAS_VIGENCIA ago (an
// entry without `cuando` counts as written at 0); a stored null reads as nothing.
std::optional<Json> _vigente(const std::string& clave);
std::optional<Json> _vigente(const std::string& clave, double ahora);
// Writes {cuando: now, datos} under clave in the tops cache.
void _guardar(const std::string& clave, const Json& datos);

// ---- Last.fm request convention and reply reading -------------------------------------

// GET <lastfm>/2.0/ with method, user, api_key, format=json, then `parametros` in order.
// Raises on a network failure, a status outside 2xx, a body that is not JSON, and on a
// Last.fm error reply ("Last.fm <error>: <message>").
Json _pedir(const Config& cfg, const std::string& metodo, const http::Pares& parametros = {});

// A list member: an array as is, a single object as a list of one, anything else empty.
std::vector<Json> _lista(const Json& v);
// j[a][b] as a list (missing levels give an empty list).
std::vector<Json> _filas(const Json& j, const char* a, const char* b);
// A number that may arrive as text; missing or null reads as 0; anything that is not a whole
// number raises.
long long _entero(const Json& v);
// A member of an object, or null when j is not an object or lacks it.
Json _en(const Json& j, const char* clave);
// A member read as text; missing or not text reads as "".
std::string _texto(const Json& j, const char* clave);
// The largest cover of a Last.fm image list, resized to 770x770 by its address; or nothing.
std::optional<std::string> _grande(const Json& imagenes);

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
bool _es_estilo(const std::string& tag);
std::string _presentable(const std::string& tag);
// At most n styles, heaviest first; avisar (optional) before each artist's tags are read.
std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar = {});

// ---- History analyses -----------------------------------------------------------------

// The weeks (from, to) of the weekly chart list whose end is not before ahora - UN_ANIO.
std::vector<std::pair<long long, long long>> _semanas(const Config& cfg, long long ahora);
// The start of the week the binary search settles on where the artist (or its album, when
// album is given) shows in the weekly charts of the last year; or nothing.
std::optional<long long> primera_escucha(const Config& cfg, const std::string& nombre,
                                         const std::optional<std::string>& album = {});
std::optional<ItemNuevo> artista_nuevo(const Config& cfg);
std::optional<ItemNuevo> disco_nuevo(const Config& cfg);
// Histogram of the most recent plays (at most PAGINAS_HORARIOS pages of 200), by local hour.
Horarios horarios(const Config& cfg, const Avisar& avisar = {});
// The histogram of 24 counters (pure): percentages rounded to nearest, halves to even.
Horarios _histograma(const std::vector<long long>& cuentas, std::optional<long long> desde);

}  // namespace lastfm_datos
