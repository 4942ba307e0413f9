// The Last.fm side's own helpers, shared by its files (and reached by their tests): the cache
// files, the request convention and reply reading, and the pure steps of the genre and history
// analyses. Nothing outside listening calls them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cache_json.hpp"
#include "foundation/config.hpp"
#include "listening/lastfm_datos.hpp"
#include "net/http.hpp"

namespace lastfm_datos {

// ---- Cache files ----------------------------------------------------------------------

// The cache in the file; empty when missing, unreadable or not an object.
json_archivo::Cache _leer(const std::filesystem::path& ruta);
// The entry under `clave` in the cache file, read without reading the other entries.
std::optional<Cache> _buscar(const std::filesystem::path& ruta, const std::string& clave);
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

// ---- Genre tags and history -------------------------------------------------------------

// Whether a tag names a style, and its display form.
bool _es_estilo(const std::string& tag);
std::string _presentable(const std::string& tag);

// The weeks (from, to) of the weekly chart list whose end is not before ahora - UN_ANIO.
std::vector<std::pair<long long, long long>> _semanas(const Config& cfg, long long ahora);
// The histogram of 24 counters (pure): percentages rounded to nearest, halves to even.
Horarios _histograma(const std::vector<long long>& cuentas, std::optional<long long> desde);

}  // namespace lastfm_datos
