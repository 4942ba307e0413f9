// The system's font fallback on Linux: fontconfig names, among the installed faces ordered for a
// plain sans-serif, the first outline face that holds the character.
#include <fontconfig/fontconfig.h>

#include <mutex>

#include "rendering/respaldo_sistema.hpp"

namespace generar_fondos {

std::optional<imagen::Respaldo> respaldo_del_sistema(char32_t cp) {
    static std::mutex cerrojo;
    std::lock_guard<std::mutex> l(cerrojo);
    static FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    FcPattern* patron = FcPatternCreate();
    FcCharSet* pedido = FcCharSetCreate();
    FcCharSetAddChar(pedido, static_cast<FcChar32>(cp));
    FcPatternAddCharSet(patron, FC_CHARSET, pedido);
    FcPatternAddString(patron, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(patron, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, patron, FcMatchPattern);
    FcDefaultSubstitute(patron);
    FcResult res = FcResultNoMatch;
    FcFontSet* orden = FcFontSort(config, patron, FcTrue, nullptr, &res);
    std::optional<imagen::Respaldo> elegido;
    for (int i = 0; orden && i < orden->nfont && !elegido; ++i) {
        FcPattern* f = orden->fonts[i];
        FcCharSet* tiene = nullptr;
        FcChar8* archivo = nullptr;
        FcBool escalable = FcFalse, color = FcFalse;
        int indice = 0;
        if (FcPatternGetCharSet(f, FC_CHARSET, 0, &tiene) != FcResultMatch ||
            !FcCharSetHasChar(tiene, static_cast<FcChar32>(cp)) ||
            FcPatternGetString(f, FC_FILE, 0, &archivo) != FcResultMatch)
            continue;
        // Glyphs are drawn from outlines: bitmap-only and colour-bitmap faces draw nothing.
        if (FcPatternGetBool(f, FC_SCALABLE, 0, &escalable) == FcResultMatch && !escalable)
            continue;
        if (FcPatternGetBool(f, FC_COLOR, 0, &color) == FcResultMatch && color) continue;
        FcPatternGetInteger(f, FC_INDEX, 0, &indice);
        elegido = imagen::Respaldo{reinterpret_cast<const char*>(archivo), indice};
    }
    if (orden) FcFontSetDestroy(orden);
    FcCharSetDestroy(pedido);
    FcPatternDestroy(patron);
    return elegido;
}

}  // namespace generar_fondos
