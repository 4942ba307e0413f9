// The catalogues the resolver asks, one lookup each. A catalogue that answered tells "found" or
// "nothing" (a mistyped reply counts as nothing); one that could not answer raises
// `CatalogoCaido`, so that an outage is never taken, and cached, as a miss.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>

#include <optional>
#include <string>
#include <string_view>

#include "metadata/fuentes.hpp"
#include "metadata/opciones.hpp"
#include "metadata/ritmo.hpp"
#include "net/http.hpp"

namespace fuentes {

using peticiones::opciones;

// A catalogue that could not answer: no reply (network failure, time-out), a status other than
// 2xx, a body that is not JSON, or an error object in place of the answer.
class CatalogoCaido : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// GET of a catalogue address whose reply is a JSON object; raises CatalogoCaido when it could
// not answer (as above; an object with an "error" member is one).
nlohmann::json pedir_catalogo(const std::string& url, const http::Pares& consulta, double tiempo_s);

// Acceptance thresholds and weights.
inline constexpr double PESO_TITULO = 1.4;
inline constexpr double MIN_ITUNES_CON_ALBUM = 1.75;
inline constexpr double MIN_ITUNES_SIN_ALBUM = 0.8;
inline constexpr double MIN_DEEZER_ALBUM = 0.62;
inline constexpr double MIN_MB_ALBUM = 0.55;
inline constexpr double MB_ALBUM_SEGURO = 0.97;
inline constexpr double MIN_TEMA = 1.75;
inline constexpr double CASTIGO_SENCILLO = 0.15;
inline constexpr int MAX_CANDIDATOS_CAA = 4;

std::optional<Meta> itunes_album(const std::string& artista, const std::string& album);
std::optional<Meta> deezer_album(const std::string& artista, const std::string& album);
std::optional<Meta> musicbrainz_album(const std::string& artista, const std::string& album);
std::optional<Meta> itunes_tema(const std::string& artista, const std::string& tema);
std::optional<Meta> deezer_tema(const std::string& artista, const std::string& tema);

// Names made safe for the MusicBrainz search syntax: every special character becomes a blank,
// runs of white space one blank, ends trimmed.
std::string escapar_lucene(std::string_view s);

// Score of a catalogue track against the asked artist and track; a single named like the track
// loses CASTIGO_SENCILLO so that, at equal likeness, the album holding the track wins.
double puntaje_tema(const std::string& artista, const std::string& tema,
                    const std::string& artista_cat, const std::string& tema_cat,
                    const std::string& album_cat);

// The year: the first four characters of a release date.
std::string anio_de(const std::string& fecha);

// Paces the resolver's MusicBrainz searches (1.1 s apart in the process).
ritmo::Ritmo& reloj_musicbrainz();

}  // namespace fuentes
