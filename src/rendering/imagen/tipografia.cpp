#include "rendering/imagen/tipografia.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/translit.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "foundation/reserva.hpp"
#include "rendering/imagen/remuestreo.hpp"

namespace imagen {

namespace {

// Light hinting: glyphs snap vertically only, so runs keep their shapes at fractional x.
constexpr FT_Int32 CARGA = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
// Colour faces: their colour bitmaps or layers, as premultiplied BGRA.
constexpr FT_Int32 CARGA_COLOR = FT_LOAD_DEFAULT | FT_LOAD_COLOR | FT_LOAD_TARGET_LIGHT;

// One FreeType library for the process. Creating and destroying faces must be serialised;
// work on distinct faces may run in parallel.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

FT_Library biblioteca() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l)) throw ErrorFuente("no se pudo iniciar FreeType");
        return l;
    }();
    return lib;
}

inline std::uint8_t mezcla(int a, int b, int m) {
    const int t = a * m + b * (255 - m) + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

struct CaraFuente {
    FT_Face cara = nullptr;
    hb_font_t* hb = nullptr;
    int tam = 0;
    std::filesystem::path ruta;
    int peso = 400;  // OpenType weight class
    // A colour face (emoji) draws pictures; a bitmap one comes in a fixed strike, scaled by
    // `escala` to the size asked.
    bool color = false;
    double escala = 1;
    // The fallback faces at this size, loaded when a text first needs one, and the faces the
    // system search named, by file and index.
    std::mutex cerrojo_respaldos;
    bool respaldos_cargados = false;
    std::vector<std::shared_ptr<CaraFuente>> respaldos;
    std::vector<std::vector<CaraCjk>> variantes_de;  // of each loaded fallback, in its order
    std::map<std::pair<std::size_t, VarianteCjk>, std::shared_ptr<CaraFuente>> variantes;
    std::map<std::pair<std::string, int>, std::shared_ptr<CaraFuente>> del_sistema;
    ~CaraFuente() {
        if (hb) hb_font_destroy(hb);
        std::lock_guard<std::mutex> l(cerrojo());
        if (cara) FT_Done_Face(cara);
    }
};

namespace {

std::mutex& cerrojo_registro() {
    static std::mutex m;
    return m;
}

std::vector<Respaldo>& registro_respaldos() {
    static std::vector<Respaldo> r;
    return r;
}

BuscarRespaldo& busqueda() {
    static BuscarRespaldo b;
    return b;
}

// The system's answer for each request, kept for the process.
std::map<PedidoRespaldo, std::optional<Respaldo>>& elegidos() {
    static std::map<PedidoRespaldo, std::optional<Respaldo>> m;
    return m;
}

std::optional<Respaldo> respaldo_del_sistema(const PedidoRespaldo& pedido) {
    BuscarRespaldo buscar;
    {
        std::lock_guard<std::mutex> l(cerrojo_registro());
        const auto it = elegidos().find(pedido);
        if (it != elegidos().end()) return it->second;
        buscar = busqueda();
    }
    std::optional<Respaldo> r;
    if (buscar) r = buscar(pedido);
    std::lock_guard<std::mutex> l(cerrojo_registro());
    elegidos().emplace(pedido, r);
    return r;
}

// The weight class in the face's OS/2 table, else regular or bold by its style.
int peso_de(FT_Face cara) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(cara, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        return os2->usWeightClass;
    return (cara->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

// A bitmap face's strike for a size: the smallest at least that tall, else the tallest.
int estampa_para(FT_Face cara, int tam) {
    int mejor = -1;
    for (int i = 0; i < cara->num_fixed_sizes; ++i) {
        const FT_Pos alto = cara->available_sizes[i].y_ppem;
        if (mejor < 0) {
            mejor = i;
            continue;
        }
        const FT_Pos elegido = cara->available_sizes[mejor].y_ppem;
        const bool cubre = alto >= tam * 64, cubria = elegido >= tam * 64;
        if ((cubre && (!cubria || alto < elegido)) || (!cubre && !cubria && alto > elegido))
            mejor = i;
    }
    return mejor;
}

std::shared_ptr<CaraFuente> abrir_cara(const std::filesystem::path& ruta, int tam, int indice) {
    auto c = std::make_shared<CaraFuente>();
    {
        std::lock_guard<std::mutex> l(cerrojo());
        if (FT_New_Face(biblioteca(), ruta.string().c_str(), indice, &c->cara)) {
            c->cara = nullptr;
            throw ErrorFuente("no se pudo cargar la fuente " + ruta.string());
        }
    }
    tam = std::max(1, tam);
    if (FT_IS_SCALABLE(c->cara)) {
        if (FT_Set_Pixel_Sizes(c->cara, 0, static_cast<FT_UInt>(tam)))
            throw ErrorFuente("tamano no disponible en la fuente " + ruta.string());
    } else {
        const int estampa = estampa_para(c->cara, tam);
        if (estampa < 0 || FT_Select_Size(c->cara, estampa))
            throw ErrorFuente("tamano no disponible en la fuente " + ruta.string());
        c->escala = tam * 64.0 / static_cast<double>(c->cara->available_sizes[estampa].y_ppem);
    }
    c->color = FT_HAS_COLOR(c->cara);
    c->hb = hb_ft_font_create_referenced(c->cara);
    hb_ft_font_set_load_flags(c->hb, c->color ? CARGA_COLOR : CARGA);
    c->tam = tam;
    c->ruta = ruta;
    c->peso = peso_de(c->cara);
    return c;
}

const std::vector<std::shared_ptr<CaraFuente>>& respaldos_de(CaraFuente& c) {
    std::lock_guard<std::mutex> l(c.cerrojo_respaldos);
    if (!c.respaldos_cargados) {
        std::vector<Respaldo> lista;
        {
            std::lock_guard<std::mutex> r(cerrojo_registro());
            lista = registro_respaldos();
        }
        const bool negrita = c.peso >= PESO_NEGRITA;
        const bool ligera = c.peso < PESO_LIGERO;
        for (const Respaldo& r : lista) {
            try {
                c.respaldos.push_back(negrita && !r.ruta_negrita.empty()
                                          ? abrir_cara(r.ruta_negrita, c.tam, r.cara_negrita)
                                      : ligera && !r.ruta_ligera.empty()
                                          ? abrir_cara(r.ruta_ligera, c.tam, r.cara_ligera)
                                          : abrir_cara(r.ruta, c.tam, r.cara));
                c.variantes_de.push_back(r.variantes);
            } catch (const ErrorFuente&) {
                // A missing fallback only means those characters stay as the font draws them.
            }
        }
        c.respaldos_cargados = true;
    }
    return c.respaldos;
}

bool tiene(const CaraFuente& c, char32_t cp) {
    return FT_Get_Char_Index(c.cara, cp) != 0;
}

// The face of variant `v` of the loaded fallback `k` of `c` when it has `cp`, opened once per
// font; else the fallback itself.
const CaraFuente* variante_de(CaraFuente& c, std::size_t k, VarianteCjk v, char32_t cp) {
    std::lock_guard<std::mutex> l(c.cerrojo_respaldos);
    const CaraFuente* base = c.respaldos[k].get();
    auto& abierta = c.variantes[{k, v}];
    if (!abierta) {
        for (const CaraCjk& cc : c.variantes_de[k]) {
            if (cc.variante != v) continue;
            const bool negrita = c.peso >= PESO_NEGRITA && !cc.ruta_negrita.empty();
            const bool ligera = c.peso < PESO_LIGERO && !cc.ruta_ligera.empty();
            try {
                abierta = negrita  ? abrir_cara(cc.ruta_negrita, c.tam, cc.cara_negrita)
                          : ligera ? abrir_cara(cc.ruta_ligera, c.tam, cc.cara_ligera)
                                   : abrir_cara(cc.ruta, c.tam, cc.cara);
            } catch (const ErrorFuente&) {
                // Without that face the family's main one draws the line.
            }
            break;
        }
        if (!abierta) return base;
    }
    return tiene(*abierta, cp) ? abierta.get() : base;
}

// The face of the system search for `cp` at the size and weight of `c` (a colour one with
// `color`), opened once per font.
const CaraFuente* cara_del_sistema(CaraFuente& c, char32_t cp, bool color = false) {
    const std::optional<Respaldo> r = respaldo_del_sistema({cp, c.peso, color});
    if (!r) return nullptr;
    std::lock_guard<std::mutex> l(c.cerrojo_respaldos);
    auto& abierta = c.del_sistema[{r->ruta.string(), r->cara}];
    if (!abierta) {
        try {
            abierta = abrir_cara(r->ruta, c.tam, r->cara);
        } catch (const ErrorFuente&) {
            return nullptr;
        }
    }
    if (color && !abierta->color) return nullptr;
    return tiene(*abierta, cp) ? abierta.get() : nullptr;
}

// Next code point of UTF-8 text at byte `i` (advanced); malformed bytes count one each.
char32_t siguiente(std::string_view t, std::size_t& i) {
    const auto b = static_cast<unsigned char>(t[i]);
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= t.size() + (n == 0 ? 1 : 0)) {
        ++i;
        return b < 0x80 ? b : 0xFFFD;
    }
    char32_t cp = n == 0 ? b : b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    i += n + 1;
    return cp;
}

// Scripts whose words are joined letters (cursive scripts, and the Indic scripts whose letters
// hang from one head line): spacing inside their words would tear them apart.
bool escritura_ligada(UScriptCode s) {
    switch (s) {
        case USCRIPT_ARABIC:
        case USCRIPT_SYRIAC:
        case USCRIPT_MONGOLIAN:
        case USCRIPT_NKO:
        case USCRIPT_MANDAIC:
        case USCRIPT_MANICHAEAN:
        case USCRIPT_PSALTER_PAHLAVI:
        case USCRIPT_PHAGS_PA:
        case USCRIPT_ADLAM:
        case USCRIPT_HANIFI_ROHINGYA:
        case USCRIPT_SOGDIAN:
        case USCRIPT_DEVANAGARI:
        case USCRIPT_BENGALI:
        case USCRIPT_GURMUKHI:
            return true;
        default:
            return false;
    }
}

// A script that characters of any script share (digits, blanks, punctuation, marks).
bool escritura_comun(UScriptCode s) {
    return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_INVALID_CODE;
}

// Whether the character at byte `i` (already read as `cp`, `despues` being the byte after it)
// is shown as a picture: by default, or asked to be by the variation selector U+FE0F.
bool pide_emoji(char32_t cp, std::string_view t, std::size_t despues) {
    const bool selector = t.substr(despues, 3) == "\xEF\xB8\x8F";
    if (cp < 0x2000 && !selector) return false;  // Latin text never asks
    const auto c = static_cast<UChar32>(cp);
    return u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
           (selector && u_hasBinaryProperty(c, UCHAR_EMOJI));
}

// Characters that carry an emoji sequence on: the variation selector, the joiner, skin tones,
// tag letters (subdivision flags) and the keycap.
bool sigue_emoji(char32_t cp) {
    return cp == 0xFE0F || cp == 0x200D || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

// A stretch of one directional run drawn with one face in one script.
struct Tramo {
    const CaraFuente* cara;
    std::size_t desde, largo;  // bytes
    UScriptCode escritura;
};

// Splits bytes [desde, hasta) into stretches: emoji and their sequences go to the system's
// colour face when there is one; other characters the font has stay with it; the others go to
// the first fallback that has them, else to the face the system names. Blanks and characters
// nobody has stay with the stretch before (unless it holds emoji); so do digits and punctuation
// for the script.
std::vector<Tramo> tramos(CaraFuente& c, std::string_view texto, std::size_t desde,
                          std::size_t hasta) {
    std::vector<Tramo> out;
    const CaraFuente* actual = &c;
    UScriptCode escritura = USCRIPT_COMMON;
    std::size_t inicio = desde;
    char32_t previo = 0;
    std::optional<VarianteCjk> variante;  // of the whole line, once a CJK family is asked
    for (std::size_t i = desde; i < hasta;) {
        const std::size_t antes = i;
        const char32_t cp = siguiente(texto, i);
        const bool en_emoji = actual->color && actual != &c;
        const CaraFuente* emoji = nullptr;
        // Selectors and joiners stay with the picture even where the face maps none: shaping
        // hides them or joins the sequence into one glyph.
        if (en_emoji && (sigue_emoji(cp) || (previo == 0x200D && tiene(*actual, cp))))
            emoji = actual;
        else if (pide_emoji(cp, texto, i))
            emoji = cara_del_sistema(c, cp, true);
        previo = cp;
        const CaraFuente* base = en_emoji ? &c : actual;
        const CaraFuente* elegida = base;
        if (emoji) {
            elegida = emoji;
        } else if (cp > 0x20 && tiene(c, cp)) {
            elegida = &c;
        } else if (cp > 0x20 && (base == &c || !tiene(*base, cp))) {
            const CaraFuente* otra = nullptr;
            const auto& rs = respaldos_de(c);
            for (std::size_t k = 0; k < rs.size(); ++k)
                if (tiene(*rs[k], cp)) {
                    otra = rs[k].get();
                    if (!c.variantes_de[k].empty()) {
                        if (!variante) variante = variante_cjk(texto);
                        otra = variante_de(c, k, *variante, cp);
                    }
                    break;
                }
            if (!otra && u_charType(static_cast<UChar32>(cp)) != U_CONTROL_CHAR &&
                !u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
                otra = cara_del_sistema(c, cp);
            if (otra) elegida = otra;
        }
        UErrorCode err = U_ZERO_ERROR;
        UScriptCode s = uscript_getScript(static_cast<UChar32>(cp), &err);
        if (U_FAILURE(err) || escritura_comun(s)) s = escritura;
        if (antes > inicio &&
            (elegida != actual || (s != escritura && !escritura_comun(escritura)))) {
            out.push_back({actual, inicio, antes - inicio, escritura});
            inicio = antes;
        }
        actual = elegida;
        escritura = s;
    }
    if (hasta > inicio || out.empty()) out.push_back({actual, inicio, hasta - inicio, escritura});
    return out;
}

// A directional run of the line, in visual order: bytes [desde, hasta), right to left or not.
struct Corrida {
    std::size_t desde, hasta;
    bool rtl;
};

bool es_rtl(char32_t cp) {
    const auto d = u_charDirection(static_cast<UChar32>(cp));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_RIGHT_TO_LEFT_EMBEDDING ||
           d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE;
}

// The line's directional runs in visual order by the Unicode bidirectional algorithm; the
// paragraph takes the direction of its first strong character.
std::vector<Corrida> corridas(std::string_view texto) {
    bool alguna_rtl = false;
    for (std::size_t i = 0; i < texto.size() && !alguna_rtl;) {
        if (static_cast<unsigned char>(texto[i]) < 0x80) {
            ++i;
            continue;
        }
        alguna_rtl = es_rtl(siguiente(texto, i));
    }
    if (!alguna_rtl) return {{0, texto.size(), false}};
    // UTF-16 for ICU, with the byte offset of every UTF-16 unit.
    std::u16string u;
    std::vector<std::size_t> byte_de;
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t antes = i;
        const char32_t cp = siguiente(texto, i);
        if (cp > 0xFFFF) {
            u.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
            u.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
            byte_de.push_back(antes);
            byte_de.push_back(antes);
        } else {
            u.push_back(static_cast<char16_t>(cp));
            byte_de.push_back(antes);
        }
    }
    byte_de.push_back(texto.size());
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(u.size()), 0, &err);
    std::vector<Corrida> out;
    if (U_SUCCESS(err))
        ubidi_setPara(bidi, u.data(), static_cast<int32_t>(u.size()), UBIDI_DEFAULT_LTR, nullptr,
                      &err);
    const int32_t n = U_SUCCESS(err) ? ubidi_countRuns(bidi, &err) : 0;
    for (int32_t k = 0; U_SUCCESS(err) && k < n; ++k) {
        int32_t inicio = 0, largo = 0;
        const UBiDiDirection d = ubidi_getVisualRun(bidi, k, &inicio, &largo);
        out.push_back({byte_de[static_cast<std::size_t>(inicio)],
                       byte_de[static_cast<std::size_t>(inicio + largo)], d == UBIDI_RTL});
    }
    if (bidi) ubidi_close(bidi);
    if (U_FAILURE(err) || out.empty()) return {{0, texto.size(), false}};
    return out;
}

// A positioned glyph of a laid-out line, x and y in pixels from the line's origin (y up).
struct Glifo {
    const CaraFuente* cara;
    unsigned id;
    double x, y;
};

// Kerning and ligatures join letters that letter spacing keeps apart: off for spaced text of
// scripts whose letters stand alone (a spaced Latin line is its letters' own advances).
const hb_feature_t SIN_UNIONES[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                    {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                    {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                    {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}};

bool letra_o_marca(char32_t cp) {
    const int8_t t = u_charType(static_cast<UChar32>(cp));
    return u_isalpha(static_cast<UChar32>(cp)) || t == U_NON_SPACING_MARK ||
           t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK || cp == 0x200D || cp == 0x200C;
}

// Lays out a line: bidi runs in visual order, each shaped by stretches. `ls` is added between
// clusters unless `espaciado` is off (then the font's kerning applies and nothing is added).
std::vector<Glifo> maquetar(CaraFuente& c, std::string_view texto, bool espaciado, double ls,
                            double* ancho) {
    std::vector<Glifo> out;
    long pluma = 0;  // 26.6
    int huecos = 0;  // spacings added so far
    bool hay_grupo = false;
    for (const Corrida& r : corridas(texto)) {
        std::vector<Tramo> ts = tramos(c, texto, r.desde, r.hasta);
        if (r.rtl) std::reverse(ts.begin(), ts.end());
        for (const Tramo& t : ts) {
            hb_buffer_t* buf = hb_buffer_create();
            hb_buffer_add_utf8(buf, texto.data(), static_cast<int>(texto.size()),
                               static_cast<unsigned>(t.desde), static_cast<int>(t.largo));
            hb_buffer_set_direction(buf, r.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            if (!escritura_comun(t.escritura))
                hb_buffer_set_script(buf,
                                     hb_script_from_string(uscript_getShortName(t.escritura), -1));
            hb_buffer_guess_segment_properties(buf);
            const bool ligada = escritura_ligada(t.escritura);
            // An emoji sequence is one picture only once the face has joined it.
            const bool sin_uniones = espaciado && !ligada && !t.cara->color;
            hb_shape(t.cara->hb, buf, sin_uniones ? SIN_UNIONES : nullptr,
                     sin_uniones ? std::size(SIN_UNIONES) : 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
            out.reserve(out.size() + n);
            unsigned grupo = ~0u;
            bool grupo_letra = false;
            for (unsigned i = 0; i < n; ++i) {
                if (info[i].cluster != grupo) {
                    std::size_t b = info[i].cluster;
                    const bool letra = letra_o_marca(siguiente(texto, b));
                    // A new cluster: spacing before it, except between two letters of one
                    // word of a joining script.
                    if (espaciado && hay_grupo && !(ligada && grupo != ~0u && letra && grupo_letra))
                        ++huecos;
                    grupo = info[i].cluster;
                    grupo_letra = letra;
                    hay_grupo = true;
                }
                const double e = t.cara->escala;
                out.push_back({t.cara, info[i].codepoint,
                               (pluma + pos[i].x_offset * e) / 64.0 + huecos * ls,
                               pos[i].y_offset * e / 64.0});
                pluma += std::lround(pos[i].x_advance * e);
            }
            hb_buffer_destroy(buf);
        }
    }
    if (ancho) *ancho = texto.empty() ? 0 : pluma / 64.0 + huecos * ls;
    return out;
}

// One rendered glyph: 8-bit coverage, or a colour picture (premultiplied RGBA) already scaled.
struct Mapa {
    int ancho, alto;
    const FT_Bitmap* cobertura;
    const Imagen* color;
};

// A colour bitmap (premultiplied BGRA) as premultiplied RGBA, scaled by `escala`.
Imagen imagen_color(const FT_Bitmap& bm, double escala) {
    Imagen img = sin_rellenar(static_cast<int>(bm.width), static_cast<int>(bm.rows), Modo::RGBA);
    for (int y = 0; y < img.alto; ++y) {
        const unsigned char* s = bm.buffer + static_cast<long>(y) * bm.pitch;
        std::uint8_t* d = img.fila(y);
        for (int x = 0; x < img.ancho; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    if (escala == 1) return img;
    // Premultiplied channels resample as they are; Lanczos may overshoot past the alpha.
    img = redimensionar(img, std::max(1, static_cast<int>(std::lround(img.ancho * escala))),
                        std::max(1, static_cast<int>(std::lround(img.alto * escala))));
    for (int y = 0; y < img.alto; ++y) {
        std::uint8_t* d = img.fila(y);
        for (int x = 0; x < img.ancho; ++x, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = std::min(d[k], d[3]);
    }
    return img;
}

// Renders each glyph at (x, baseline) and hands its picture to `f` with its top-left pixel.
template <class F>
void recorrer(const std::vector<Glifo>& glifos, double x, double base, F&& f) {
    for (const Glifo& g : glifos) {
        FT_Face cara = g.cara->cara;
        const double gx = x + g.x, gy = base - g.y;
        const double ix = std::floor(gx), iy = std::floor(gy);
        if (FT_Load_Glyph(cara, g.id, g.cara->color ? CARGA_COLOR : CARGA)) continue;
        if (cara->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&cara->glyph->outline, std::lround((gx - ix) * 64),
                                 -std::lround((gy - iy) * 64));
        if (FT_Render_Glyph(cara->glyph, FT_RENDER_MODE_NORMAL)) continue;
        const FT_Bitmap& bm = cara->glyph->bitmap;
        if (!bm.width || !bm.rows) continue;
        if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
            const double e = g.cara->escala;
            const Imagen img = imagen_color(bm, e);
            f(static_cast<int>(std::lround(gx + cara->glyph->bitmap_left * e)),
              static_cast<int>(std::lround(gy - cara->glyph->bitmap_top * e)),
              Mapa{img.ancho, img.alto, nullptr, &img});
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            f(static_cast<int>(ix) + cara->glyph->bitmap_left,
              static_cast<int>(iy) - cara->glyph->bitmap_top,
              Mapa{static_cast<int>(bm.width), static_cast<int>(bm.rows), &bm, nullptr});
        }
    }
}

// "Over" of a premultiplied colour (r, g, b scaled by a) onto pixel p of `ch` channels: straight
// alpha on RGBA; on RGB and L the colour blends in (L takes the coverage of the ink).
void sobre(std::uint8_t* p, int ch, const double* premultiplicado, double a, Color tinta) {
    if (a <= 0) return;
    if (ch == 4) {
        const double fb = p[3] / 255.0 * (1 - a), fo = a + fb;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(
                std::lround(std::clamp((premultiplicado[k] + p[k] * fb) / fo, 0.0, 255.0)));
        p[3] = static_cast<std::uint8_t>(std::lround(fo * 255));
    } else if (ch == 3) {
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(
                std::lround(std::clamp(premultiplicado[k] + p[k] * (1 - a), 0.0, 255.0)));
    } else {
        p[0] = mezcla(tinta[0], p[0], static_cast<int>(std::lround(a * 255)));
    }
}

void pintar_glifos(Imagen& img, const std::vector<Glifo>& glifos, double x, double base,
                   Color color) {
    const int ch = img.canales();
    recorrer(glifos, x, base, [&](int gx, int gy, const Mapa& m) {
        for (int fy = 0; fy < m.alto; ++fy) {
            const int yy = gy + fy;
            if (yy < 0 || yy >= img.alto) continue;
            for (int fx = 0; fx < m.ancho; ++fx) {
                const int xx = gx + fx;
                if (xx < 0 || xx >= img.ancho) continue;
                std::uint8_t* p = img.en(xx, yy);
                if (m.color) {
                    // The picture keeps its colours; the text colour's alpha fades it.
                    const std::uint8_t* s = m.color->en(fx, fy);
                    if (!s[3]) continue;
                    const double f = color[3] / 255.0;
                    const double pre[3] = {s[0] * f, s[1] * f, s[2] * f};
                    sobre(p, ch, pre, s[3] / 255.0 * f, color);
                    continue;
                }
                const unsigned char c =
                    m.cobertura->buffer[static_cast<long>(fy) * m.cobertura->pitch + fx];
                if (!c) continue;
                const int a = (c * color[3] + 127) / 255;
                if (ch == 4) {
                    // "Over" onto a possibly transparent layer, straight alpha.
                    const double fa = a / 255.0, fb = p[3] / 255.0 * (1 - fa), fo = fa + fb;
                    if (fo <= 0) continue;
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<std::uint8_t>(
                            std::lround((color[k] * fa + p[k] * fb) / fo));
                    p[3] = static_cast<std::uint8_t>(std::lround(fo * 255));
                } else {
                    for (int k = 0; k < ch; ++k) p[k] = mezcla(color[k], p[k], a);
                }
            }
        }
    });
}

}  // namespace

void fijar_respaldos(std::vector<Respaldo> respaldos) {
    std::lock_guard<std::mutex> l(cerrojo_registro());
    registro_respaldos() = std::move(respaldos);
}

void fijar_busqueda_respaldo(BuscarRespaldo buscar) {
    std::lock_guard<std::mutex> l(cerrojo_registro());
    busqueda() = std::move(buscar);
    elegidos().clear();
}

VarianteCjk variante_cjk(std::string_view texto) {
    bool kana = false, hangul = false;
    icu::UnicodeString han;
    for (std::size_t i = 0; i < texto.size();) {
        if (static_cast<unsigned char>(texto[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t cp = siguiente(texto, i);
        UErrorCode err = U_ZERO_ERROR;
        switch (uscript_getScript(static_cast<UChar32>(cp), &err)) {
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA:
                kana = true;
                break;
            case USCRIPT_HANGUL:
                hangul = true;
                break;
            case USCRIPT_HAN:
                han.append(static_cast<UChar32>(cp));
                break;
            default:
                break;
        }
    }
    if (kana) return VarianteCjk::japonesa;
    if (hangul) return VarianteCjk::coreana;
    if (han.isEmpty()) return VarianteCjk::japonesa;
    // A character that the traditional-to-simplified mapping changes exists only in traditional
    // writing.
    // Never destroyed: transliterators may still be given back while the process ends.
    static auto* const reserva = new reserva::Reserva<icu::Transliterator>([] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, err));
        return U_FAILURE(err) ? nullptr : t.release();
    });
    const auto a_simplificado = reserva->prestar();
    if (!a_simplificado) return VarianteCjk::china_simplificada;
    icu::UnicodeString simplificado = han;
    a_simplificado->transliterate(simplificado);
    return simplificado == han ? VarianteCjk::china_simplificada : VarianteCjk::china_tradicional;
}

bool necesita_composicion(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        if (static_cast<unsigned char>(texto[i]) < 0x80) {
            ++i;
            continue;
        }
        const char32_t cp = siguiente(texto, i);
        const int8_t t = u_charType(static_cast<UChar32>(cp));
        if (es_rtl(cp) || t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK ||
            t == U_ENCLOSING_MARK || cp == 0x200D)
            return true;
        UErrorCode err = U_ZERO_ERROR;
        switch (uscript_getScript(static_cast<UChar32>(cp), &err)) {
            // Scripts whose characters stand alone, each as wide as on its own.
            case USCRIPT_COMMON:
            case USCRIPT_INHERITED:
            case USCRIPT_LATIN:
            case USCRIPT_GREEK:
            case USCRIPT_CYRILLIC:
            case USCRIPT_ARMENIAN:
            case USCRIPT_GEORGIAN:
            case USCRIPT_ETHIOPIC:
            case USCRIPT_CHEROKEE:
            case USCRIPT_HAN:
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA:
            case USCRIPT_HANGUL:
            case USCRIPT_BOPOMOFO:
                break;
            default:
                return true;
        }
    }
    return false;
}

Fuente Fuente::cargar(const std::filesystem::path& ruta, int tam, int cara) {
    Fuente f;
    f.cara_ft_ = abrir_cara(ruta, tam, cara);
    f.ruta_ = ruta;
    f.tam_ = tam;
    f.cara_ = cara;
    return f;
}

int Fuente::peso() const {
    return cara_ft_->peso;
}

int Fuente::ascendente() const {
    return static_cast<int>((cara_ft_->cara->size->metrics.ascender + 32) >> 6);
}

int Fuente::descendente() const {
    return static_cast<int>((-cara_ft_->cara->size->metrics.descender + 32) >> 6);
}

double Fuente::avance(std::string_view texto) const {
    if (texto.empty()) return 0;
    double a = 0;
    maquetar(*cara_ft_, texto, false, 0, &a);
    return a;
}

double Fuente::ancho_espaciado(std::string_view texto, double ls) const {
    if (texto.empty()) return 0;
    double a = 0;
    maquetar(*cara_ft_, texto, true, ls, &a);
    return a;
}

std::vector<unsigned> Fuente::glifos(std::string_view texto) const {
    std::vector<unsigned> ids;
    for (const Glifo& g : maquetar(*cara_ft_, texto, false, 0, nullptr)) ids.push_back(g.id);
    return ids;
}

std::vector<std::filesystem::path> Fuente::caras(std::string_view texto) const {
    std::vector<std::filesystem::path> out;
    for (const Glifo& g : maquetar(*cara_ft_, texto, false, 0, nullptr))
        out.push_back(g.cara->ruta);
    return out;
}

Caja Fuente::caja_tinta(std::string_view texto) const {
    Caja c{0, 0, 0, 0};
    bool alguno = false;
    recorrer(maquetar(*cara_ft_, texto, false, 0, nullptr), 0, ascendente(),
             [&](int x, int y, const Mapa& m) {
                 const Caja g{x, y, x + m.ancho, y + m.alto};
                 c = alguno ? Caja{std::min(c.x0, g.x0), std::min(c.y0, g.y0), std::max(c.x1, g.x1),
                                   std::max(c.y1, g.y1)}
                            : g;
                 alguno = true;
             });
    return c;
}

void Fuente::dibujar(Imagen& img, double x, double y, std::string_view texto, Color color) const {
    pintar_glifos(img, maquetar(*cara_ft_, texto, false, 0, nullptr), x, y + ascendente(), color);
}

void Fuente::dibujar_espaciado(Imagen& img, double x, double y, std::string_view texto, Color color,
                               double ls) const {
    pintar_glifos(img, maquetar(*cara_ft_, texto, true, ls, nullptr), x, y + ascendente(), color);
}

}  // namespace imagen
