// Pictures the window shows, drawn with the wallpapers' own image library so that what the window
// shows is what the engine draws: the grid's check images, the typeface samples and the preview.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rendering/imagen/imagen.hpp"
#include "rendering/imagen/tipografia.hpp"
#include "window/rejilla.hpp"

namespace app {

inline constexpr int LADO_CASILLA = 13;
inline constexpr int ANCHO_MUESTRA = 172;
inline constexpr int ALTO_MUESTRA = 46;
inline constexpr imagen::Color FONDO_MUESTRA = imagen::rgb(26, 26, 30);

// A 13 x 13 RGBA check image: drawn at four times the size and reduced with Lanczos resampling.
// `Marca::no_disponible` is the empty, unavailable picture.
imagen::Imagen casilla(Marca marca);

// `texto` when its width (each character's advance measured alone, plus `espaciado` between
// characters) fits `ancho`; else the longest start that fits followed by "...", trailing white
// space removed before it.
std::string acortar(std::string_view texto, const imagen::Fuente& fuente, double ancho,
                    double espaciado);

// The dark 172 x 46 picture a sample shows before it has text.
imagen::Imagen muestra_vacia();

// The sample of typeface set `juego` (the default set when unknown) written with an artist and an
// album, 172 x 46 RGB. Raises imagen::ErrorFuente when a typeface cannot be opened.
imagen::Imagen muestra(std::string_view juego, std::string_view artista, std::string_view album);

// An image reduced to fit within the preview canvas, proportions kept (never enlarged).
imagen::Imagen para_previa(const imagen::Imagen& img, int ancho, int alto);

}  // namespace app
