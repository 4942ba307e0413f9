// Typeface sets on Linux: Debian font files that look like the Windows ones and cover the same
// scripts (Latin, Cyrillic and Greek except the slab set; Noto CJK for the CJK sets).
#include "rendering/generar_fondos.hpp"

namespace generar_fondos {

namespace {

ArchivoFuente f(const char* ruta, int cara) {
    return {ruta, cara};
}

constexpr const char* OPEN = "/usr/share/fonts/truetype/open-sans/";
constexpr const char* NOTO = "/usr/share/fonts/truetype/noto/";
constexpr const char* SLAB = "/usr/share/fonts/opentype/roboto/slab/";
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* CJK_R = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* CJK_B = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

ArchivoFuente en(const char* carpeta, const char* archivo) {
    return {std::filesystem::path(carpeta) / archivo, 0};
}

// A Noto family's light, regular and bold faces as one fallback.
imagen::Respaldo familia(const std::string& nombre) {
    const auto p = [&](const char* peso) {
        return std::filesystem::path(NOTO) / (nombre + "-" + peso + ".ttf");
    };
    return {p("Regular"), 0, p("Bold"), 0, {}, p("Light"), 0};
}

// Faces of the Noto CJK collections: 0 Japanese, 1 Korean, 2 Simplified Chinese, 3 Traditional
// Chinese.
Juego cjk(int cara) {
    return {f(CJK_R, cara), f(CJK_R, cara), f(CJK_R, cara), f(CJK_B, cara)};
}

}  // namespace

const std::vector<JuegoNombrado>& JUEGOS() {
    static const std::vector<JuegoNombrado> j = {
        // Segoe UI Light / Georgia Italic / Segoe UI / Semibold: humanist sans + serif italic.
        {"segoe",
         {en(OPEN, "OpenSans-Light.ttf"), en(NOTO, "NotoSerif-Italic.ttf"),
          en(OPEN, "OpenSans-Regular.ttf"), en(OPEN, "OpenSans-Semibold.ttf")}},
        // Impact / Franklin Gothic: condensed heavy display faces.
        {"titular",
         {en(NOTO, "NotoSans-ExtraCondensedBlack.ttf"),
          en(NOTO, "NotoSans-SemiCondensedMediumItalic.ttf"),
          en(NOTO, "NotoSans-CondensedMedium.ttf"), en(NOTO, "NotoSans-ExtraCondensedBlack.ttf")}},
        // Rockwell: slab serif (its italic by the slab-like DejaVu Serif Italic).
        {"editorial",
         {en(SLAB, "RobotoSlab-Regular.otf"), en(DEJAVU, "DejaVuSerif-Italic.ttf"),
          en(SLAB, "RobotoSlab-Regular.otf"), en(SLAB, "RobotoSlab-Bold.otf")}},
    };
    return j;
}

const std::vector<JuegoNombrado>& POR_ESCRITURA() {
    static const std::vector<JuegoNombrado> j = {
        {"japones", cjk(0)}, {"chino", cjk(2)}, {"coreano", cjk(1)}};
    return j;
}

const std::vector<imagen::Respaldo>& RESPALDOS() {
    // Noto CJK (every face holds kana, Hangul and Han; each line takes the face of the readers
    // its characters are for), then wide general faces for other alphabets and symbols; each
    // with its bold face for bold text and, where the family has one, its light face for light
    // text.
    using V = imagen::VarianteCjk;
    static const std::vector<imagen::Respaldo> r = {
        {CJK_R,
         0,
         CJK_B,
         0,
         {{V::japonesa, CJK_R, 0, CJK_B, 0},
          {V::coreana, CJK_R, 1, CJK_B, 1},
          {V::china_simplificada, CJK_R, 2, CJK_B, 2},
          {V::china_tradicional, CJK_R, 3, CJK_B, 3}}},
        // Arabic and Hebrew in Noto Sans's own design, light beside a light line (DejaVu Sans,
        // which has them too, is heavier than any typeface of the sets).
        familia("NotoSansArabic"),
        familia("NotoSansHebrew"),
        familia("NotoSans"),
        {en(DEJAVU, "DejaVuSans.ttf").ruta, 0, en(DEJAVU, "DejaVuSans-Bold.ttf").ruta, 0}};
    return r;
}

}  // namespace generar_fondos
