// Shortcuts as shell links written through the shell's own link object (IShellLinkW saved with
// IPersistFile): the same properties the scripting shell's shortcut object sets, without
// PowerShell, whose quoting is fragile and which policy may block.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>
#include <stdexcept>

#include "desktop/accesos.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace accesos {

namespace {

// The user's roaming application-data folder: APPDATA as the rest of the program reads it, else
// what the system reports for the user (never a folder relative to wherever we run).
fs::path appdata() {
    const wchar_t* v = _wgetenv(L"APPDATA");
    if (v && *v) return fs::path(v);
    PWSTR ruta = nullptr;
    fs::path r;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &ruta))) r = ruta;
    CoTaskMemFree(ruta);
    if (r.empty()) throw std::runtime_error("el sistema no dice donde estan los datos del usuario");
    return r;
}

fs::path programas() {
    return appdata() / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs";
}

// COM for the length of one call, on whatever thread calls (the window writes links from a
// background thread).
class Com {
  public:
    Com() : bien_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~Com() {
        if (bien_) CoUninitialize();
    }

  private:
    bool bien_;
};

template <class T>
struct Puntero {
    T* p = nullptr;
    ~Puntero() {
        if (p) p->Release();
    }
};

bool escribir(const fs::path& enlace, const std::wstring& argumentos) {
    try {
        const fs::path programa = rutas::ejecutable();
        std::error_code ec;
        fs::create_directories(enlace.parent_path(), ec);
        Com com;
        Puntero<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link.p))))
            return false;
        link.p->SetPath(programa.c_str());
        link.p->SetArguments(argumentos.c_str());
        link.p->SetWorkingDirectory(programa.parent_path().c_str());
        link.p->SetDescription(L"Fondalia");
        const fs::path icono = rutas::de_datos("icono.ico");
        if (fs::is_regular_file(icono, ec)) link.p->SetIconLocation(icono.c_str(), 0);
        Puntero<IPersistFile> archivo;
        if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&archivo.p))))
            return false;
        if (FAILED(archivo.p->Save(enlace.c_str(), TRUE))) return false;
        return fs::is_regular_file(enlace, ec);
    } catch (const std::exception&) {
        return false;
    }
}

bool borrar(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    return !ec && !fs::exists(p, ec);
}

}  // namespace

fs::path MENU_INICIO() {
    return programas() / L"Fondalia.lnk";
}
fs::path ARRANQUE() {
    return programas() / L"Startup" / L"Fondalia.lnk";
}

bool en_el_menu() {
    std::error_code ec;
    return fs::exists(MENU_INICIO(), ec);
}

bool poner_en_el_menu() {
    return escribir(MENU_INICIO(), L"");
}

bool arranca_con_windows() {
    std::error_code ec;
    return fs::exists(ARRANQUE(), ec);
}

bool arrancar_con_windows(bool si) {
    return si ? escribir(ARRANQUE(), L"--bandeja") : borrar(ARRANQUE());
}

// The package's start-up task starts the resident engine at log-on.
bool motor_al_iniciar(bool, const fs::path&, const std::vector<std::string>&) {
    return true;
}
bool motor_inicia_solo() {
    return false;
}

}  // namespace accesos
