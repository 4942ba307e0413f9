// fondalia-icono: writes the logo for installing the program. A build step, not part of the
// program.
//
//   fondalia-icono CARPETA          the icon theme's pictures, CARPETA/<n>x<n>/apps/fondalia.png
//   fondalia-icono --ico ARCHIVO    the Windows icon file (16 to 256 px)
//   fondalia-icono --msix CARPETA   the Store package's logo pictures (CARPETA/Assets/...)
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "rendering/icono.hpp"
#include "rendering/imagen/codecs.hpp"

namespace fs = std::filesystem;

namespace {

void tema(const fs::path& raiz) {
    for (int lado : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(lado);
        const auto carpeta = raiz / (n + "x" + n) / "apps";
        fs::create_directories(carpeta);
        imagen::guardar_png(icono::dibujar(lado), carpeta / "fondalia.png");
    }
}

void ico(const fs::path& archivo) {
    if (archivo.has_parent_path()) fs::create_directories(archivo.parent_path());
    std::ofstream f(archivo, std::ios::binary);
    const std::string bytes = icono::ico();
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("no pude escribir " + archivo.string());
}

// The pictures the package manifest names, at their base scale.
void msix(const fs::path& raiz) {
    const auto assets = raiz / "Assets";
    fs::create_directories(assets);
    for (auto [nombre, lado] : {std::pair{"StoreLogo.png", 50},
                                {"Square44x44Logo.png", 44},
                                {"Square150x150Logo.png", 150}})
        imagen::guardar_png(icono::dibujar(lado), assets / nombre);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string uso = "uso: fondalia-icono CARPETA | --ico ARCHIVO | --msix CARPETA\n";
    try {
        if (argc == 2) {
            tema(argv[1]);
        } else if (argc == 3 && std::string(argv[1]) == "--ico") {
            ico(argv[2]);
        } else if (argc == 3 && std::string(argv[1]) == "--msix") {
            msix(argv[2]);
        } else {
            std::cerr << uso;
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "fondalia-icono: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
