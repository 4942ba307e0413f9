/*
 * Copies image pixels into Qt pictures and converts paths to and from UTF-8.
 */
#include "window/qimagen.hpp"

#include <cstring>

namespace app {

QImage a_qimage(const imagen::Imagen& img) {
    if (img.vacia()) return {};
    QImage::Format formato = QImage::Format_RGB888;
    if (img.modo == imagen::Modo::RGBA) formato = QImage::Format_RGBA8888;
    if (img.modo == imagen::Modo::L) formato = QImage::Format_Grayscale8;
    QImage r(img.ancho, img.alto, formato);
    const std::size_t fila = static_cast<std::size_t>(img.ancho) * img.canales();
    // Row by row because Qt pads lines to a multiple of 4 bytes: 3 RGB pixels fill 9 bytes of a
    // 12-byte line.
    for (int y = 0; y < img.alto; ++y) std::memcpy(r.scanLine(y), img.fila(y), fila);
    return r;
}

std::filesystem::path ruta_utf8(const std::string& texto) {
    // `u8string` makes the path read the bytes as UTF-8, whatever the system's narrow encoding.
    return std::filesystem::path(std::u8string(texto.begin(), texto.end()));
}

QString texto_de_ruta(const std::filesystem::path& ruta) {
    const std::u8string u = ruta.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u.data()), static_cast<int>(u.size()));
}

}  // namespace app
