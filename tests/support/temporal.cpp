/*
 * Gives each test a folder of its own, created under an unused name and deleted with the object,
 * plus helpers that read and write whole files.
 */
#include "support/temporal.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace prueba {

namespace fs = std::filesystem;

CarpetaTemporal::CarpetaTemporal() {
    static std::atomic<unsigned> contador{0};
    std::random_device rd;
    for (;;) {
        ruta_ = fs::temp_directory_path() /
                ("fondalia-prueba-" + std::to_string(rd()) + "-" + std::to_string(contador++));
        // False means the folder already existed, so another name is tried instead of sharing it.
        if (fs::create_directories(ruta_)) break;
    }
}

CarpetaTemporal::~CarpetaTemporal() {
    // Takes any failure silently, since a destructor must not throw.
    std::error_code ec;
    fs::remove_all(ruta_, ec);
}

void escribir(const fs::path& p, const std::string& texto) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << texto;
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void ConDatos::SetUp() {
    rutas::fijar(rutas::en_carpeta(datos(), tmp.ruta() / "fotos"));
}

}  // namespace prueba
