// Typeface sets on Linux: faces that look like the Windows ones and cover the same scripts (Latin,
// Cyrillic and Greek except the slab set; Noto CJK for the CJK sets). Each is Debian's file where
// it lies, else found through fontconfig (see caras_linux.hpp).
#include "rendering/generar_fondos.hpp"
#include "rendering/linux/caras_linux.hpp"

namespace generar_fondos {

namespace {

using caras_linux::Cara;

constexpr const char* OPEN = "/usr/share/fonts/truetype/open-sans/";
constexpr const char* NOTO = "/usr/share/fonts/truetype/noto/";
constexpr const char* SLAB = "/usr/share/fonts/opentype/roboto/slab/";
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* CJK_R = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* CJK_B = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// fontconfig's weights and widths.
constexpr int LIGERA = 50, NORMAL = 80, MEDIA = 100, SEMINEGRA = 180, NEGRA = 200, GRUESA = 210;
constexpr int EXTRA_ESTRECHA = 63, ESTRECHA = 75, SEMI_ESTRECHA = 87, ANCHA = 100;

Cara en(const char* carpeta, const char* archivo, const char* familia, int peso, int ancho = ANCHA,
        bool cursiva = false) {
    return {std::filesystem::path(carpeta) / archivo, 0, familia, peso, ancho, cursiva};
}

Juego juego(const std::string& nombre, const Cara& n, const Cara& a, const Cara& p, const Cara& s) {
    return {caras_linux::hallar(n, nombre), caras_linux::hallar(a, nombre),
            caras_linux::hallar(p, nombre), caras_linux::hallar(s, nombre)};
}

// Faces of the Noto CJK collections: 0 Japanese, 1 Korean, 2 Simplified Chinese, 3 Traditional
// Chinese.
Juego cjk(const std::string& nombre, int indice, const char* familia) {
    const Cara r{CJK_R, indice, familia, NORMAL, ANCHA, false};
    const Cara b{CJK_B, indice, familia, NEGRA, ANCHA, false};
    return juego(nombre, r, r, r, b);
}

// A Noto family's light, regular and bold faces as one fallback.
imagen::Respaldo familia(const std::string& nombre) {
    const auto p = [&](const char* peso) {
        return std::filesystem::path(NOTO) / (nombre + "-" + peso + ".ttf");
    };
    return {p("Regular"), 0, p("Bold"), 0, {}, p("Light"), 0};
}

}  // namespace

const std::vector<JuegoNombrado>& JUEGOS() {
    static const std::vector<JuegoNombrado> j = {
        // Segoe UI Light / Georgia Italic / Segoe UI / Semibold: humanist sans + serif italic.
        {"segoe", juego("segoe", en(OPEN, "OpenSans-Light.ttf", "Open Sans", LIGERA),
                        en(NOTO, "NotoSerif-Italic.ttf", "Noto Serif", NORMAL, ANCHA, true),
                        en(OPEN, "OpenSans-Regular.ttf", "Open Sans", NORMAL),
                        en(OPEN, "OpenSans-Semibold.ttf", "Open Sans", SEMINEGRA))},
        // Impact / Franklin Gothic: condensed heavy display faces.
        {"titular",
         juego("titular",
               en(NOTO, "NotoSans-ExtraCondensedBlack.ttf", "Noto Sans", GRUESA, EXTRA_ESTRECHA),
               en(NOTO, "NotoSans-SemiCondensedMediumItalic.ttf", "Noto Sans", MEDIA, SEMI_ESTRECHA,
                  true),
               en(NOTO, "NotoSans-CondensedMedium.ttf", "Noto Sans", MEDIA, ESTRECHA),
               en(NOTO, "NotoSans-ExtraCondensedBlack.ttf", "Noto Sans", GRUESA, EXTRA_ESTRECHA))},
        // Rockwell: slab serif (its italic by the slab-like DejaVu Serif Italic).
        {"editorial",
         juego("editorial", en(SLAB, "RobotoSlab-Regular.otf", "Roboto Slab", NORMAL),
               en(DEJAVU, "DejaVuSerif-Italic.ttf", "DejaVu Serif", NORMAL, ANCHA, true),
               en(SLAB, "RobotoSlab-Regular.otf", "Roboto Slab", NORMAL),
               en(SLAB, "RobotoSlab-Bold.otf", "Roboto Slab", NEGRA))},
    };
    return j;
}

const std::vector<JuegoNombrado>& POR_ESCRITURA() {
    static const std::vector<JuegoNombrado> j = {
        {"japones", cjk("japones", 0, "Noto Sans CJK JP")},
        {"chino", cjk("chino", 2, "Noto Sans CJK SC")},
        {"coreano", cjk("coreano", 1, "Noto Sans CJK KR")}};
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
        {std::filesystem::path(DEJAVU) / "DejaVuSans.ttf", 0,
         std::filesystem::path(DEJAVU) / "DejaVuSans-Bold.ttf", 0}};
    return r;
}

}  // namespace generar_fondos
