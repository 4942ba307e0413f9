// fondalia-icono: writes the logo as the icon theme's pictures for installing the program:
// CARPETA/<n>x<n>/apps/fondalia.png for each side. A build step, not part of the program.
//
//   fondalia-icono CARPETA
#include <exception>
#include <filesystem>
#include <iostream>

#include "rendering/icono.hpp"
#include "rendering/imagen/codecs.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "uso: fondalia-icono CARPETA\n";
        return 2;
    }
    try {
        for (int lado : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const std::string n = std::to_string(lado);
            const auto carpeta = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
            std::filesystem::create_directories(carpeta);
            imagen::guardar_png(icono::dibujar(lado), carpeta / "fondalia.png");
        }
    } catch (const std::exception& e) {
        std::cerr << "fondalia-icono: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
