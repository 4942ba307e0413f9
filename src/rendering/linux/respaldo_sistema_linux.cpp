// The system's font fallback on Linux: fontconfig names, among the installed faces ordered for a
// plain sans-serif of the weight asked (or for emoji), the first face that holds the character.
#include <fontconfig/fontconfig.h>

#include <mutex>

#include "rendering/respaldo_sistema.hpp"

namespace generar_fondos {

std::optional<imagen::Respaldo> respaldo_del_sistema(const imagen::PedidoRespaldo& pedido) {
    static std::mutex cerrojo;
    std::lock_guard<std::mutex> l(cerrojo);
    static FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    const auto cp = static_cast<FcChar32>(pedido.cp);
    FcPattern* patron = FcPatternCreate();
    FcCharSet* pedido_cs = FcCharSetCreate();
    FcCharSetAddChar(pedido_cs, cp);
    FcPatternAddCharSet(patron, FC_CHARSET, pedido_cs);
    FcPatternAddString(patron, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(pedido.color ? "emoji" : "sans-serif"));
    FcPatternAddInteger(patron, FC_WEIGHT, FcWeightFromOpenType(pedido.peso));
    if (pedido.color) FcPatternAddBool(patron, FC_COLOR, FcTrue);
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
            !FcCharSetHasChar(tiene, cp) ||
            FcPatternGetString(f, FC_FILE, 0, &archivo) != FcResultMatch)
            continue;
        FcPatternGetBool(f, FC_COLOR, 0, &color);
        FcPatternGetBool(f, FC_SCALABLE, 0, &escalable);
        // Text is drawn from outlines (bitmap-only faces draw nothing), and only emoji take a
        // colour face, whose strikes are scaled to the line.
        if (pedido.color ? !color : (color || !escalable)) continue;
        FcPatternGetInteger(f, FC_INDEX, 0, &indice);
        elegido = imagen::Respaldo{reinterpret_cast<const char*>(archivo), indice};
    }
    if (orden) FcFontSetDestroy(orden);
    FcCharSetDestroy(pedido_cs);
    FcPatternDestroy(patron);
    return elegido;
}

}  // namespace generar_fondos
