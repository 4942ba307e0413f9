/*
 * Resolves a wanted typeface face to a font file and face index. A face whose listed path is a
 * regular file is returned as it is; otherwise fontconfig is asked for the nearest installed face.
 * The answer is compared with the request, and a difference is logged once per set and style while
 * the substitute is still returned.
 */
#include "rendering/linux/caras_linux.hpp"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <set>

#include "foundation/registro.hpp"

namespace caras_linux {

namespace {

// Builds the style name for the log from fontconfig's own scales, not OpenType classes: ancho 75,
// peso 180 and cursiva give "Condensed Semibold Italic". Widths above 87 add no word.
std::string estilo(const Cara& c) {
    std::string r;
    if (c.ancho <= 63)
        r = "ExtraCondensed ";
    else if (c.ancho <= 75)
        r = "Condensed ";
    else if (c.ancho <= 87)
        r = "SemiCondensed ";
    r += c.peso <= 50    ? "Light"
         : c.peso <= 80  ? "Regular"
         : c.peso <= 100 ? "Medium"
         : c.peso <= 180 ? "Semibold"
         : c.peso <= 200 ? "Bold"
                         : "Black";
    if (c.cursiva) r += " Italic";
    return r;
}

// A pattern can carry several family names, such as localized ones, so each index is tried until
// fontconfig reports no more.
bool tiene_familia(FcPattern* p, const std::string& familia) {
    FcChar8* f = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &f) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(f, reinterpret_cast<const FcChar8*>(familia.c_str())) == 0)
            return true;
    return false;
}

// A failed lookup leaves v untouched, so si_no comes back.
int entero(FcPattern* p, const char* que, int si_no) {
    int v = si_no;
    FcPatternGetInteger(p, que, 0, &v);
    return v;
}

}  // namespace

generar_fondos::ArchivoFuente hallar(const Cara& cara, const std::string& juego) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(cara.ruta, ec)) return {cara.ruta, cara.indice};

    static std::mutex cerrojo;
    static std::set<std::string> avisadas;
    // Held to the end, covering both the fontconfig calls and avisadas.
    std::lock_guard<std::mutex> l(cerrojo);
    if (!FcInit()) return {cara.ruta, cara.indice};
    FcPattern* patron = FcPatternCreate();
    FcPatternAddString(patron, FC_FAMILY, reinterpret_cast<const FcChar8*>(cara.familia.c_str()));
    FcPatternAddInteger(patron, FC_WEIGHT, cara.peso);
    FcPatternAddInteger(patron, FC_WIDTH, cara.ancho);
    FcPatternAddInteger(patron, FC_SLANT, cara.cursiva ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(patron, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // unset properties.
    FcConfigSubstitute(nullptr, patron, FcMatchPattern);
    FcDefaultSubstitute(patron);
    FcResult res = FcResultNoMatch;
    FcPattern* hallada = FcFontMatch(nullptr, patron, &res);
    FcPatternDestroy(patron);
    FcChar8* archivo = nullptr;
    if (!hallada || FcPatternGetString(hallada, FC_FILE, 0, &archivo) != FcResultMatch) {
        if (hallada) FcPatternDestroy(hallada);
        return {cara.ruta, cara.indice};
    }
    // archivo points into hallada, so the path is copied before the pattern is destroyed.
    const generar_fondos::ArchivoFuente r{reinterpret_cast<const char*>(archivo),
                                          entero(hallada, FC_INDEX, 0)};
    // FcFontMatch returns the closest face even from another family. Any slant but roman, oblique
    // included, counts as italic.
    const bool la_misma = tiene_familia(hallada, cara.familia) &&
                          entero(hallada, FC_WEIGHT, -1) == cara.peso &&
                          entero(hallada, FC_WIDTH, 100) == cara.ancho &&
                          (entero(hallada, FC_SLANT, 0) != FC_SLANT_ROMAN) == cara.cursiva;
    if (!la_misma) {
        const std::string pedida = cara.familia + " " + estilo(cara);
        FcChar8* familia = nullptr;
        FcPatternGetString(hallada, FC_FAMILY, 0, &familia);
        if (avisadas.insert(juego + "|" + pedida).second)
            registro::registrar("el juego de tipografias '" + juego + "' no encuentra " + pedida +
                                ", usa " +
                                (familia ? reinterpret_cast<const char*>(familia) : "?") + " (" +
                                r.ruta.string() + ")");
    }
    FcPatternDestroy(hallada);
    return r;
}

}  // namespace caras_linux
