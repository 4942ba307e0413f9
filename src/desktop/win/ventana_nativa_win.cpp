/*
 * Sets how Windows presents the program: the identity its taskbar buttons are grouped under, and a
 * window's large and small icons, loaded from an .ico file.
 */
#include "desktop/ventana_nativa.hpp"

#include <shobjidl.h>
#include <windows.h>

#include "desktop/win/ancho_win.hpp"

namespace ventana_nativa {

using escritorio_win::ancho;

void fijar_identidad(const std::string& identidad) {
    SetCurrentProcessExplicitAppUserModelID(ancho(identidad).c_str());
}

bool poner_iconos(std::uintptr_t ventana, const std::filesystem::path& ico) {
    HWND h = reinterpret_cast<HWND>(ventana);
    if (!h) return false;
    // The frame is the parent of the client window when there is one.
    if (HWND padre = GetParent(h)) h = padre;
    bool ambos = true;
    for (const auto& [lado, tipo] : {std::pair{32, ICON_BIG}, std::pair{16, ICON_SMALL}}) {
        HANDLE icono =
            LoadImageW(nullptr, ico.wstring().c_str(), IMAGE_ICON, lado, lado, LR_LOADFROMFILE);
        // A size that fails to load does not stop the other, so false can still mean one icon was
        // set.
        if (!icono) {
            ambos = false;
            continue;
        }
        SendMessageW(h, WM_SETICON, static_cast<WPARAM>(tipo), reinterpret_cast<LPARAM>(icono));
    }
    return ambos;
}

}  // namespace ventana_nativa
