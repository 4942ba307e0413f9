// What every summary wallpaper shares: titles and file names, the accent of a period, the
// content axis and the caption at the foot of the area, the grain, the cached image fetch with
// its smaller fallback, the soft text shadow and the save into the summary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/config.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/imagen.hpp"
#include "rendering/modos_caja.hpp"
#include "rendering/modos_colores.hpp"

namespace modos {

// The summary folder.
std::filesystem::path SALIDA();

// A summary file younger than this is reused.
inline constexpr int HORAS_VIGENCIA = 6;

// "discos 12month 16 es segoe violeta.jpg"; " sin titulo" at the end when titles are off, no
// colour part when the colour text is empty. Characters that cannot stand in a file name are
// replaced by "_", so the name never leaves the summary folder; invisible characters are dropped
// and the name is bounded for the system (nombres::acotar).
std::string nombre_archivo(const std::string& tipo, const std::string& periodo, int cantidad,
                           bool con_titulo, const std::string& idioma, const std::string& juego,
                           const std::string& color);

// The caption text of an item in a language: the type's phrase and the period's phrase.
std::string titulo_de(const std::string& tipo, const std::string& periodo, int n,
                      const std::string& idioma);

// The configured accent; nothing for "auto"; violeta for an unknown or empty name.
std::optional<imagen::Color> color_elegido(const Config& cfg);

// The configured accent, or for "auto" the accent of the period's top album cover; (210, 180,
// 120) when neither gives one. Never raises.
imagen::Color _acento_del_periodo(const Config& cfg, const std::string& periodo);

// A date as day/month/two-digit year in local time, whatever the language.
std::string fecha_corta(long long segundos);

// The language of the summary wallpaper being rendered ("es" until one is).
std::string idioma_actual();
void fijar_idioma(const std::string& idioma);

// The content area in pixels, its axis, and the caption's y at its foot.
imagen::Caja _caja();
int _centro_util();
int _pie_del_area();

// Draws a caption centred on the content axis (F_REG 24 px, letter spacing 6, white alpha 150)
// onto an RGBA layer.
void _rotulo(imagen::Imagen& capa, const std::string& texto, int y);
// The same onto an RGB image, through a layer so that its alpha takes effect.
void _rotulo_en(imagen::Imagen& img, const std::string& texto, int y);

// Gaussian grain (standard deviation `fuerza`) added to every channel of a W x H image.
imagen::Imagen con_grano(imagen::Imagen fondo, double fuerza = 5);

// The cached image of a URL (key "url" + MD5 of the URL), with its pixels (decoded once). A
// failure of Last.fm's large size "/770x0/" retries the "/300x300/" one; other failures raise.
generar_fondos::Tapa _tapa(const std::string& url);
// The cover-cache key of a URL: "url" followed by the MD5 of its bytes in lowercase hex.
std::string _clave_url(const std::string& url);

// The layer's alpha, blurred (radius 16) and scaled by `fuerza`, darkens `fondo`; then the
// layer is composited over it.
void sombra_y_capa(imagen::Imagen& fondo, const imagen::Imagen& capa, double fuerza);

// Saves into the summary folder (created when missing) as JPEG q96 4:4:4; returns the path.
std::filesystem::path _guardar(const imagen::Imagen& img, const std::string& nombre);

}  // namespace modos
