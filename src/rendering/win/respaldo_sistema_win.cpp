// The system's font fallback on Windows: DirectWrite's own fallback maps the character, at the
// weight asked, to an installed font, whose local file is handed back.
#include <windows.h>

#include <dwrite_2.h>

#include <string>

#include "rendering/respaldo_sistema.hpp"

namespace generar_fondos {

namespace {

// Holds one COM reference and releases it on scope exit, so each early return in the lookup below
// gives back what it had obtained. `operator&` exposes the inner pointer for calls that fill an
// out parameter. It does not release a pointer already held, and a copy would not add a reference,
// so fill each holder once and do not copy it.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The one-character text that MapCharacters asks about, in the user's locale.
class Fuente1 final : public IDWriteTextAnalysisSource {
  public:
    explicit Fuente1(std::wstring texto) : texto_(std::move(texto)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        // Returns the object without counting a reference, since the counts below are fixed.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on its caller's stack, so both counters return a constant and `Release`
    // must not delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // A position at or past the end gives null and length 0, which tells DirectWrite the text is
    // over. With a surrogate pair, position 1 gives the second unit and length 1.
    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 pos, const WCHAR** texto,
                                                UINT32* largo) override {
        *texto = pos < texto_.size() ? texto_.c_str() + pos : nullptr;
        *largo = pos < texto_.size() ? static_cast<UINT32>(texto_.size() - pos) : 0;
        return S_OK;
    }
    // The text before `pos` starts at the beginning and is `pos` units long; at position 0 there
    // is none, so null and 0.
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 pos, const WCHAR** texto,
                                                    UINT32* largo) override {
        *texto = pos > 0 && pos <= texto_.size() ? texto_.c_str() : nullptr;
        *largo = pos <= texto_.size() ? pos : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32, UINT32* largo, const WCHAR** locale) override {
        *largo = static_cast<UINT32>(texto_.size());
        *locale = L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32, UINT32* largo,
                                                    IDWriteNumberSubstitution** sust) override {
        *largo = static_cast<UINT32>(texto_.size());
        *sust = nullptr;
        return S_OK;
    }

  private:
    std::wstring texto_;
};

// Above U+FFFF the character becomes a surrogate pair. 0xD7C0 is 0xD800 minus 0x40, which takes
// off the 0x10000 offset in the same addition: U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 |
// 0x200 = 0xDE00.
std::wstring utf16(char32_t cp) {
    std::wstring s;
    if (cp > 0xFFFF) {
        s.push_back(static_cast<wchar_t>(0xD7C0 + (cp >> 10)));
        s.push_back(static_cast<wchar_t>(0xDC00 | (cp & 0x3FF)));
    } else {
        s.push_back(static_cast<wchar_t>(cp));
    }
    return s;
}

}  // namespace

std::optional<imagen::Respaldo> respaldo_del_sistema(const imagen::PedidoRespaldo& pedido) {
    // DirectWrite's own fallback already maps emoji to the colour emoji face.
    const char32_t cp = pedido.cp;
    Com<IDWriteFactory2> fabrica;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                   reinterpret_cast<IUnknown**>(&fabrica))))
        return std::nullopt;
    Com<IDWriteFontFallback> respaldo;
    if (FAILED(fabrica->GetSystemFontFallback(&respaldo))) return std::nullopt;
    Fuente1 texto(utf16(cp));
    UINT32 largo = 0;
    FLOAT escala = 1;
    Com<IDWriteFont> fuente;
    // Must equal the number of units `utf16` produced, or half a pair would be mapped.
    const UINT32 total = cp > 0xFFFF ? 2 : 1;
    // The call can succeed and still leave `fuente` null when no font covers the character, hence
    // the second test.
    if (FAILED(respaldo->MapCharacters(
            &texto, 0, total, nullptr, nullptr, static_cast<DWRITE_FONT_WEIGHT>(pedido.peso),
            DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, &largo, &fuente, &escala)) ||
        !fuente)
        return std::nullopt;
    Com<IDWriteFontFace> cara;
    if (FAILED(fuente->CreateFontFace(&cara))) return std::nullopt;
    // In and out value: it tells `GetFiles` that there is room for one file pointer.
    UINT32 archivos = 1;
    Com<IDWriteFontFile> archivo;
    if (FAILED(cara->GetFiles(&archivos, &archivo)) || !archivo) return std::nullopt;
    // The key belongs to `archivo`, which must stay alive until the path has been read.
    const void* clave = nullptr;
    UINT32 largo_clave = 0;
    Com<IDWriteFontFileLoader> cargador;
    if (FAILED(archivo->GetReferenceKey(&clave, &largo_clave)) ||
        FAILED(archivo->GetLoader(&cargador)))
        return std::nullopt;
    Com<IDWriteLocalFontFileLoader> local;
    if (FAILED(cargador->QueryInterface(__uuidof(IDWriteLocalFontFileLoader),
                                        reinterpret_cast<void**>(&local))))
        return std::nullopt;  // a font that is not a file on this machine
    UINT32 largo_ruta = 0;
    if (FAILED(local->GetFilePathLengthFromKey(clave, largo_clave, &largo_ruta)))
        return std::nullopt;
    // The reported length leaves out the terminating null, but the call writes it: 28 characters
    // need 29 places, and the resize drops the last.
    std::wstring ruta(largo_ruta + 1, L'\0');
    if (FAILED(local->GetFilePathFromKey(clave, largo_clave, ruta.data(), largo_ruta + 1)))
        return std::nullopt;
    ruta.resize(largo_ruta);
    // A collection file holds several faces, so the path alone would not identify the font.
    return imagen::Respaldo{std::filesystem::path(ruta), static_cast<int>(cara->GetIndex())};
}

}  // namespace generar_fondos
