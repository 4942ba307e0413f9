// The now-playing wallpaper, and what every wallpaper of the program shares: the canvas, the
// typeface sets and the four current typefaces, the content area, letter-spaced text with
// shrink-to-fit and truncation, the accent colour of a cover, the cover cache and file names.
//
// The current typefaces and the content area are process-wide: a caller sets both
// (`aplicar_juego`, then `aplicar_area`) right before it measures or draws, and a process
// composes one wallpaper at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/config.hpp"
#include "rendering/imagen/imagen.hpp"
#include "rendering/imagen/tipografia.hpp"

namespace generar_fondos {

inline constexpr int W = 2560;
inline constexpr int H = 1600;

// Mean luma that the finished backdrop of the now-playing wallpaper may not exceed.
inline constexpr double OBJETIVO_LUZ = 52;

// ---- Typefaces ----------------------------------------------------------------------------

// A font file, and the face to use when it is a collection (.ttc).
struct ArchivoFuente {
    std::filesystem::path ruta;
    int cara = 0;
    bool operator==(const ArchivoFuente&) const = default;
};

// The four roles of a typeface set.
struct Juego {
    ArchivoFuente nombre;  // artist names, track titles, the clock's figures
    ArchivoFuente album;   // album titles
    ArchivoFuente pie;     // footers, captions, hour labels
    ArchivoFuente sopa;    // word-cloud words
};

using JuegoNombrado = std::pair<std::string, Juego>;

// The sets the user chooses among ("segoe", "titular", "editorial"), in that order, with the
// files of this platform.
const std::vector<JuegoNombrado>& JUEGOS();
// Sets forced by the interface language's script ("japones", "chino", "coreano").
const std::vector<JuegoNombrado>& POR_ESCRITURA();
// Faces for the characters a set's fonts lack (names in another script than the interface
// language's), tried in order.
const std::vector<imagen::Respaldo>& RESPALDOS();
// Sets whose fonts lack Cyrillic and Greek letters.
inline const std::vector<std::string> SIN_CIRILICO = {"editorial"};
inline constexpr const char* POR_DEFECTO = "segoe";

// The set of that name in a list, or nullptr.
const Juego* buscar_juego(const std::vector<JuegoNombrado>& lista, std::string_view nombre);

// Sets the four current typefaces from the set `nombre` ("" or unknown: the default set) and
// the interface language `idioma` ("" for none): CJK languages force their script's set;
// Cyrillic and Greek replace a set of SIN_CIRILICO by the default one.
void aplicar_juego(std::string_view nombre, std::string_view idioma = "");

// The current typefaces.
const ArchivoFuente& F_LIGHT();
const ArchivoFuente& F_SERIF_I();
const ArchivoFuente& F_REG();
const ArchivoFuente& F_SEMI();

// Loads a font file at a pixel size. A file that cannot be loaded raises imagen::ErrorFuente
// whose text holds the file's name.
imagen::Fuente cargar_fuente(const ArchivoFuente& archivo, int tam);

// ---- Content area -------------------------------------------------------------------------

// A rectangle as fractions of the canvas (x0, y0, x1, y1).
struct Area {
    double x0, y0, x1, y1;
    bool operator==(const Area&) const = default;
};

inline constexpr Area AREA_DE_FABRICA{0.214, 0.075, 0.977, 0.838};
// The box, in pixels, that the now-playing layout was designed for (2065 x 1220).
inline constexpr imagen::Caja AREA_REFERENCIA{435, 120, 2500, 1340};

// The current content area.
const Area& AREA();

// Sets AREA from the record's "area": a list of four numbers within 0..1 with x1 > x0 and
// y1 > y0; anything else (no key, wrong length, empty, inverted or off the canvas) means the
// factory area.
void aplicar_area(const Config& cfg);
// No record: the factory area.
void aplicar_area();

// The current area in canvas pixels, each value truncated toward zero.
imagen::Caja area_px();
// Scale of the current area against the reference box: min(width / 2065, height / 1220).
double escala_area();
// A point of the reference box carried into the current area (kept centred, scaled, truncated).
std::pair<int, int> mover(double x, double y);

// ---- Letter-spaced text -------------------------------------------------------------------

// Sum of each character's own advance plus `ls` between characters; 0 for "".
double ancho_ls(std::string_view texto, const imagen::Fuente& fuente, double ls);
// Draws `texto` character by character from left edge x and line top y.
void dibujar_ls(imagen::Imagen& img, double x, double y, std::string_view texto,
                const imagen::Fuente& fuente, imagen::Color fill, double ls);
// The largest size of tam_ini, tam_ini - 2, ... (above tam_min) at which `texto` fits
// `ancho_max`; otherwise the font at tam_min.
imagen::Fuente encoger(std::string_view texto, const ArchivoFuente& fuente, int tam_ini,
                       int tam_min, double ls, double ancho_max);
// `texto` when it fits; else its longest prefix of whole user-perceived characters (`grafemas`)
// that, drawn with "..." after it, fits (trailing spaces, commas and hyphens dropped before the
// "..."); "..." when nothing fits.
std::string recortar(std::string_view texto, const imagen::Fuente& fuente, double ls,
                     double ancho_max);
// The footer: parts joined by "   /   " and upper-cased, on one line when it fits, else split
// greedily between parts; every line truncated to the width.
std::vector<std::string> repartir_pie(const std::vector<std::string>& partes,
                                      const imagen::Fuente& fuente, double espaciado,
                                      double ancho_max);

// The code points of a UTF-8 text, each as its own UTF-8 text.
std::vector<std::string> caracteres(std::string_view texto);
// The user-perceived characters (grapheme clusters) of a UTF-8 text, each as its own text: a
// letter with its marks, a flag, an emoji with its skin tone or joined sequence, a Hangul
// syllable written as jamo. What texts are cut between.
std::vector<std::string> grafemas(std::string_view texto);

// ---- Colour, names, cover cache -----------------------------------------------------------

// The accent colour of a cover: a light (lightness 0.74), moderately saturated tint of its most
// vivid, mid-bright, frequent colour. A grey cover gives (201, 175, 175).
imagen::Color color_acento(const imagen::Imagen& tapa);

// Cache-key form of a name: NFKD, marks removed, lower case, only a-z and 0-9.
std::string normalizar(std::string_view s);
// The file name of an album's wallpaper: "artist - title", then " [stamp]" when a stamp is
// given, then ".jpg". The body is decomposed (NFKD), accents of Latin, Greek and Cyrillic
// letters folded (marks that are part of other scripts' letters kept), composed again, freed of
// the characters Windows forbids and of invisible ones, white space collapsed and trimmed. It
// keeps at most 120 characters and the name fits the system's limit (nombres::acotar): a body
// cut for either reason ends in "~" and a hash of the whole body, so that two tracks whose
// names differ only past the cut still get two files. The stamp and the extension are kept.
std::string nombre_archivo(std::string_view artista, std::string_view titulo,
                           std::string_view sello = {});
// The name an older version gave "artist - title" (the stamp, when there was one, written into
// `titulo` as " [stamp]"): marks of every script dropped, ".jpg". Looked for before making a
// wallpaper anew, so that files already made are still found. Empty where that rule cut the
// name at 120 code points: two tracks could share such a name, and it would show the other one.
std::string nombre_archivo_previo(std::string_view artista, std::string_view titulo);

// Path of the cached cover for `clave` (cover cache folder, clave + ".jpg", escaped and bounded
// as a file name, with a hash of the key when cut); downloads `url`
// when the file is missing or 8000 bytes or smaller. Raises on network or HTTP errors, and
// imagen::ErrorImagen when what arrived does not decode whole (nothing is cached then).
std::filesystem::path bajar_tapa(const std::string& url, const std::string& clave);

// A cover and its pixels, decoded once: the check that a cached file decodes whole (or that a
// download does) yields the image the caller draws.
struct Tapa {
    std::filesystem::path ruta;
    imagen::Imagen imagen;
};
// The cached cover for `clave` when the cache holds a usable one (above 8000 bytes, decoding
// whole); nothing is fetched. Safe to call from several threads for different keys.
std::optional<Tapa> tapa_en_cache(const std::string& clave);
// As bajar_tapa, with the pixels.
Tapa tener_tapa(const std::string& url, const std::string& clave);

// ---- The now-playing wallpaper ------------------------------------------------------------

// What the composer reads of an album metadata record.
struct DatosFondo {
    std::string artista;
    std::string artista_pedido;  // preferred for the artist line when not empty
    std::string album;
    std::string tema;  // track; empty: no track line
    std::string anio;  // footer parts, in this order; empty ones are dropped
    std::string paises;
    std::string etiqueta;
};

// The now-playing wallpaper (RGB, W x H) for a cover file and its record, with the current
// typefaces and area. Raises imagen::ErrorImagen / imagen::ErrorFuente.
imagen::Imagen componer(const std::filesystem::path& ruta_tapa, const DatosFondo& meta);
imagen::Imagen componer(const std::filesystem::path& ruta_tapa, const nlohmann::json& meta);
// The same for a cover already decoded (given away: its memory is reused).
imagen::Imagen componer(imagen::Imagen tapa, const DatosFondo& meta);
imagen::Imagen componer(imagen::Imagen tapa, const nlohmann::json& meta);

// Saves a wallpaper as every wallpaper is saved: JPEG quality 96, 4:4:4, optimised coding.
void guardar(const imagen::Imagen& fondo, const std::filesystem::path& ruta);
// The same for a wallpaper no longer needed, whose memory goes back while it is encoded.
void guardar(imagen::Imagen&& fondo, const std::filesystem::path& ruta);

}  // namespace generar_fondos
