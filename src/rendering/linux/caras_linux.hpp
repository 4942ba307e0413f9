// Finding a typeface set's font file on Linux: the file at Debian's path when it is there (so that
// Debian's wallpapers stay byte for byte the same), else the face that fontconfig names for its
// family, weight, width and slant, wherever the distribution keeps it. Internal to rendering.
#pragma once

#include <filesystem>
#include <string>

#include "rendering/generar_fondos.hpp"

namespace caras_linux {

// One face of a set, as Debian ships it and as fontconfig describes it.
struct Cara {
    std::filesystem::path ruta;  // Debian's file
    int indice = 0;              // face in a collection
    std::string familia;         // e.g. "Open Sans"
    int peso = 80;               // fontconfig weight: 50 light, 80 regular, 100 medium,
                                 // 180 semibold, 200 bold, 210 black
    int ancho = 100;             // fontconfig width: 63 extra-condensed ... 100 normal
    bool cursiva = false;
};

// The file of `cara` for the set `juego`. When fontconfig has no face of that family, weight,
// width and slant, its nearest one is taken and the log says so, once per face and process,
// naming the face asked for ("el juego de tipografias '<juego>' no encuentra <familia> <estilo>,
// usa <familia hallada> (<archivo>)"). With no face at all, Debian's path (loading it then fails
// with the file's name).
generar_fondos::ArchivoFuente hallar(const Cara& cara, const std::string& juego);

}  // namespace caras_linux
