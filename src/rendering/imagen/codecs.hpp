// JPEG and PNG files. Decoding refuses images beyond MAX_PIXELES so that a hostile or broken
// download cannot exhaust memory.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rendering/imagen/imagen.hpp"

namespace imagen {

// 50 megapixels: far above any album cover or photo the catalogues serve.
inline constexpr long long MAX_PIXELES = 50'000'000;

// A file that cannot be read or decoded; the text names the file and the reason.
class ErrorImagen : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes JPEG or PNG bytes (recognised by their signature). JPEG comes out grey or RGB (CMYK
// is converted), PNG grey, RGB or RGBA (palettes expanded, 16 bits reduced).
// With `entera`, data that libjpeg has to patch up (a truncated file, damaged entropy data,
// drawn grey in place of what is missing) raises instead: a download must be whole to be kept.
Imagen decodificar(std::string_view bytes, bool entera = false);

// Reads and decodes a file. Raises ErrorImagen.
Imagen leer(const std::filesystem::path& ruta);

// JPEG encoding of an RGB or grey image: baseline, 1x1 sampling on every component (4:4:4),
// optimised Huffman tables. Raises ErrorImagen for other modes.
std::string codificar_jpeg(const Imagen& img, int calidad = 96);
// PNG encoding of a grey, RGB or RGBA image.
std::string codificar_png(const Imagen& img);

// Encode and write (replacing the file). Raises ErrorImagen when the file cannot be written.
void guardar_jpeg(const Imagen& img, const std::filesystem::path& ruta, int calidad = 96);
// The same for an image no longer needed: the memory of the rows already encoded goes back to the
// system while the encoder still holds its coefficients, which lowers the peak. `img` is left
// empty.
void guardar_jpeg(Imagen&& img, const std::filesystem::path& ruta, int calidad = 96);
void guardar_png(const Imagen& img, const std::filesystem::path& ruta);

}  // namespace imagen
