// Windows platform: the whole desktop through SystemParametersInfoW, single monitors through the
// shell's desktop-wallpaper COM object (Windows 8 and later).
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "desktop/monitores_interno.hpp"

namespace monitores {

namespace {

// CLSID_DesktopWallpaper and IID_IDesktopWallpaper.
constexpr GUID CLSID_ESCRITORIO = {
    0xC2CF3110, 0x460E, 0x4FC1, {0xB9, 0xD0, 0x8A, 0x1C, 0x0C, 0x9C, 0xC4, 0xBD}};
constexpr GUID IID_ESCRITORIO = {
    0xB92B56A9, 0x8B55, 0x4E14, {0x9A, 0x89, 0x01, 0x99, 0xBB, 0xB6, 0xF9, 0x3B}};
// Local-server activation: the object lives in another process and each call on it crosses over
// through COM.
constexpr DWORD CLSCTX_SERVIDOR_LOCAL = 4;

// Slots of IDesktopWallpaper's table in the SDK's order; only these are ever called, so the
// object is reached through its table instead of a full interface declaration.
constexpr int RANURA_RELEASE = 2;
// Slots count from zero and the first three belong to IUnknown, so the interface's own methods
// start at 3. Slot 4 is skipped because nothing here calls it.
constexpr int RANURA_SET_WALLPAPER = 3;
constexpr int RANURA_PATH_AT = 5;
constexpr int RANURA_PATH_COUNT = 6;

using FnRelease = ULONG(STDMETHODCALLTYPE*)(void*);
using FnSetWallpaper = HRESULT(STDMETHODCALLTYPE*)(void*, LPCWSTR, LPCWSTR);
using FnPathAt = HRESULT(STDMETHODCALLTYPE*)(void*, UINT, LPWSTR*);
using FnPathCount = HRESULT(STDMETHODCALLTYPE*)(void*, UINT*);

template <typename Fn>
Fn ranura(void* objeto, int n) {
    // A COM object begins with a pointer to its function table, hence the double indirection.
    // Nothing checks `Fn` against `n`: each RANURA_ constant must be paired with its own Fn type,
    // and the object passed again as the first argument.
    void** tabla = *static_cast<void***>(objeto);
    return reinterpret_cast<Fn>(tabla[n]);
}

std::string hex8(HRESULT hr) {
    char texto[16];
    // The cast keeps a negative HRESULT at eight digits: E_FAIL gives "0x80004005", ten characters
    // plus the terminator, within the 16.
    std::snprintf(texto, sizeof texto, "0x%08lx", static_cast<unsigned long>(hr));
    return texto;
}

std::string a_utf8(const std::wstring& w) {
    if (w.empty()) return {};
    // The first call only measures. With an explicit length no terminator is counted, so `n` is
    // exactly the size of the result. Empty text returns earlier because the API rejects a zero
    // length.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::wstring a_ancho(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The system's text for an error code, without the trailing line break.
std::string mensaje_de_sistema(DWORD codigo) {
    wchar_t* texto = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `texto`, which
    // explains the cast and the LocalFree below. IGNORE_INSERTS is needed because messages may
    // hold marks such as %1 and no arguments are given.
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<LPWSTR>(&texto), 0, nullptr);
    std::wstring w = n && texto ? std::wstring(texto, n) : std::wstring();
    if (texto) LocalFree(texto);
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ')) w.pop_back();
    return a_utf8(w);
}

// One desktop-wallpaper object, created in the constructor and released by `cerrar` (or by
// the destructor when the caller forgot).
class _Escritorio : public Escritorio {
  public:
    _Escritorio() {
        // Apartment-threaded; a thread that already has COM is fine, and it is never undone.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        HRESULT hr = CoCreateInstance(CLSID_ESCRITORIO, nullptr, CLSCTX_SERVIDOR_LOCAL,
                                      IID_ESCRITORIO, &objeto_);
        if (FAILED(hr) || !objeto_) {
            objeto_ = nullptr;
            throw std::runtime_error("no pude crear IDesktopWallpaper (" + hex8(hr) + ")");
        }
    }
    ~_Escritorio() override { cerrar(); }
    // A copy would release the same COM reference twice.
    _Escritorio(const _Escritorio&) = delete;
    _Escritorio& operator=(const _Escritorio&) = delete;

    int cuantos() override {
        UINT n = 0;
        // A failed count reads as zero monitors, so `identificadores` then returns an empty list
        // instead of throwing.
        if (FAILED(ranura<FnPathCount>(objeto_, RANURA_PATH_COUNT)(objeto_, &n))) return 0;
        return static_cast<int>(n);
    }

    std::vector<std::string> identificadores() override {
        std::vector<std::string> ids;
        const int n = cuantos();
        for (int i = 0; i < n; ++i) {
            LPWSTR texto = nullptr;
            HRESULT hr =
                ranura<FnPathAt>(objeto_, RANURA_PATH_AT)(objeto_, static_cast<UINT>(i), &texto);
            // Entries that fail or come back empty are skipped, so the list can be shorter than
            // `cuantos()` and a position in it is not necessarily the monitor's index.
            if (SUCCEEDED(hr) && texto && *texto) ids.push_back(a_utf8(texto));
            // The text belongs to the caller and came from COM's allocator; it is freed even when
            // the entry was skipped.
            if (texto) CoTaskMemFree(texto);
        }
        return ids;
    }

    void poner(const fs::path& ruta, const std::optional<std::string>& identificador) override {
        std::wstring id = identificador ? a_ancho(*identificador) : std::wstring();
        // A null monitor means all of them, so a missing identifier must become nullptr, not empty
        // text.
        HRESULT hr = ranura<FnSetWallpaper>(objeto_, RANURA_SET_WALLPAPER)(
            objeto_, identificador ? id.c_str() : nullptr, ruta.wstring().c_str());
        if (FAILED(hr)) throw std::runtime_error("SetWallpaper fallo (" + hex8(hr) + ")");
    }

    void cerrar() override {
        // Makes a second call harmless: the destructor runs this again after an explicit `cerrar`.
        if (!objeto_) return;
        ranura<FnRelease>(objeto_, RANURA_RELEASE)(objeto_);
        objeto_ = nullptr;
    }

  private:
    // Non-null from construction until `cerrar`. The other methods use it unchecked, so they must
    // be called before that.
    void* objeto_ = nullptr;
};

void poner_en_todo(const fs::path& ruta) {
    std::wstring w = ruta.wstring();
    if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, w.data(),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
        // Read at once, before building the message makes other system calls that could replace
        // it.
        DWORD codigo = GetLastError();
        throw std::runtime_error("[WinError " + std::to_string(codigo) + "] " +
                                 mensaje_de_sistema(codigo));
    }
}

}  // namespace

Plataforma plataforma_del_sistema() {
    Plataforma p;
    // The COM object is created when `abrir` is called, so its failure is thrown there and not
    // while the table is filled.
    p.abrir = []() -> std::unique_ptr<Escritorio> { return std::make_unique<_Escritorio>(); };
    p.poner_fondo = poner_en_todo;
    return p;
}

}  // namespace monitores
