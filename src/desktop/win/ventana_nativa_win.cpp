#include "desktop/ventana_nativa.hpp"

#include <shobjidl.h>
#include <windows.h>

namespace ventana_nativa {

namespace {

std::wstring ancho(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

}  // namespace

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
        if (!icono) {
            ambos = false;
            continue;
        }
        SendMessageW(h, WM_SETICON, static_cast<WPARAM>(tipo), reinterpret_cast<LPARAM>(icono));
    }
    return ambos;
}

}  // namespace ventana_nativa
