// Checks of the Windows wallpaper layer that hold on any Windows-like system without the shell's
// desktop-wallpaper object (Wine, Server Core): the whole-desktop set reads back, the monitor
// count is 0, and the per-monitor call raises the creation failure with REGDB_E_CLASSNOTREG.
// Prints one line per check; exit status 1 when any fails.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "desktop/monitores.hpp"
#include "support/comprobaciones.hpp"

namespace fs = std::filesystem;

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

std::wstring fondo_actual() {
    wchar_t texto[MAX_PATH + 1] = {};
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, texto, 0)) return L"?";
    return texto;
}

std::string error_de(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sin error)";
}

}  // namespace

int main() {
    // A folder and file name with a blank and a non-ASCII letter, set by a relative path.
    const fs::path carpeta = fs::temp_directory_path() / L"fondalia prueba \u00f1";
    fs::create_directories(carpeta);
    const fs::path imagen = carpeta / L"fondo a\u00f1o.bmp";
    std::ofstream(imagen, std::ios::binary) << "BM";
    fs::current_path(carpeta);

    std::string error = error_de([] { monitores::poner_fondo(L"fondo a\u00f1o.bmp"); });
    comprobar(error == "(sin error)", "poner_fondo con ruta relativa: " + error);
    comprobar(fs::path(fondo_actual()) == fs::absolute(imagen),
              "SPI_GETDESKWALLPAPER devuelve la ruta absoluta");

    comprobar(monitores::cuantos() == 0, "cuantos() sin objeto de escritorio da 0");

    int cambiados = -1;
    error = error_de([&] { cambiados = monitores::poner_en_cada_uno({}, std::nullopt); });
    comprobar(error == "(sin error)" && cambiados == 0, "sin rutas no se crea nada");

    error = error_de([&] { monitores::poner_en_cada_uno({imagen}, std::nullopt); });
    comprobar(error == "no pude crear IDesktopWallpaper (0x80040154)",
              "poner_en_cada_uno sin objeto: " + error);

    fs::current_path(fs::temp_directory_path());
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    return fallos ? 1 : 0;
}
