// Our images as Qt pictures (a deep copy: the Qt picture owns its pixels), and paths as texts.
#pragma once

#include <filesystem>
#include <string>

#include <QImage>
#include <QString>

#include "rendering/imagen/imagen.hpp"

namespace app {

QImage a_qimage(const imagen::Imagen& img);

// Paths to and from UTF-8 text, the same on every platform.
std::filesystem::path ruta_utf8(const std::string& texto);
QString texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace app
