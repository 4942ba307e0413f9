#include "rendering/imagen/tipografia.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace imagen {

namespace {

// Light hinting: glyphs snap vertically only, so runs keep their shapes at fractional x.
constexpr FT_Int32 CARGA = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;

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
    // The fallback faces at this size, loaded when a text first needs one, and the faces the
    // system search named, by file and index.
    std::mutex cerrojo_respaldos;
    bool respaldos_cargados = false;
    std::vector<std::shared_ptr<CaraFuente>> respaldos;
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

// The system's answer for each character asked, kept for the process.
std::unordered_map<char32_t, std::optional<Respaldo>>& elegidos() {
    static std::unordered_map<char32_t, std::optional<Respaldo>> m;
    return m;
}

std::optional<Respaldo> respaldo_del_sistema(char32_t cp) {
    BuscarRespaldo buscar;
    {
        std::lock_guard<std::mutex> l(cerrojo_registro());
        const auto it = elegidos().find(cp);
        if (it != elegidos().end()) return it->second;
        buscar = busqueda();
    }
    std::optional<Respaldo> r;
    if (buscar) r = buscar(cp);
    std::lock_guard<std::mutex> l(cerrojo_registro());
    elegidos().emplace(cp, r);
    return r;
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
    if (FT_Set_Pixel_Sizes(c->cara, 0, static_cast<FT_UInt>(std::max(1, tam))))
        throw ErrorFuente("tamano no disponible en la fuente " + ruta.string());
    c->hb = hb_ft_font_create_referenced(c->cara);
    hb_ft_font_set_load_flags(c->hb, CARGA);
    c->tam = tam;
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
        for (const Respaldo& r : lista) {
            try {
                c.respaldos.push_back(abrir_cara(r.ruta, c.tam, r.cara));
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

// The face of the system search for `cp` at the size of `c`, opened once per font.
const CaraFuente* cara_del_sistema(CaraFuente& c, char32_t cp) {
    const std::optional<Respaldo> r = respaldo_del_sistema(cp);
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

// A stretch of one directional run drawn with one face in one script.
struct Tramo {
    const CaraFuente* cara;
    std::size_t desde, largo;  // bytes
    UScriptCode escritura;
};

// Splits bytes [desde, hasta) into stretches: characters the font has stay with it; the others
// go to the first fallback that has them, else to the face the system names. Blanks and
// characters nobody has stay with the stretch before; so do digits and punctuation for the
// script.
std::vector<Tramo> tramos(CaraFuente& c, std::string_view texto, std::size_t desde,
                          std::size_t hasta) {
    std::vector<Tramo> out;
    const CaraFuente* actual = &c;
    UScriptCode escritura = USCRIPT_COMMON;
    std::size_t inicio = desde;
    for (std::size_t i = desde; i < hasta;) {
        const std::size_t antes = i;
        const char32_t cp = siguiente(texto, i);
        const CaraFuente* elegida = actual;
        if (cp > 0x20 && tiene(c, cp)) {
            elegida = &c;
        } else if (cp > 0x20 && (actual == &c || !tiene(*actual, cp))) {
            const CaraFuente* otra = nullptr;
            for (const auto& r : respaldos_de(c))
                if (tiene(*r, cp)) {
                    otra = r.get();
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
    FT_Face cara;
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
            const bool sin_uniones = espaciado && !ligada;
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
                out.push_back({t.cara->cara, info[i].codepoint,
                               (pluma + pos[i].x_offset) / 64.0 + huecos * ls,
                               pos[i].y_offset / 64.0});
                pluma += pos[i].x_advance;
            }
            hb_buffer_destroy(buf);
        }
    }
    if (ancho) *ancho = texto.empty() ? 0 : pluma / 64.0 + huecos * ls;
    return out;
}

// Renders each glyph at (x, baseline) and hands its coverage bitmap to `f`.
template <class F>
void recorrer(const std::vector<Glifo>& glifos, double x, double base, F&& f) {
    for (const Glifo& g : glifos) {
        FT_Face cara = g.cara;
        const double gx = x + g.x, gy = base - g.y;
        const double ix = std::floor(gx), iy = std::floor(gy);
        if (FT_Load_Glyph(cara, g.id, CARGA)) continue;
        if (cara->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Translate(&cara->glyph->outline, std::lround((gx - ix) * 64),
                                 -std::lround((gy - iy) * 64));
        if (FT_Render_Glyph(cara->glyph, FT_RENDER_MODE_NORMAL)) continue;
        const FT_Bitmap& bm = cara->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.width || !bm.rows) continue;
        f(static_cast<int>(ix) + cara->glyph->bitmap_left,
          static_cast<int>(iy) - cara->glyph->bitmap_top, bm);
    }
}

void pintar_glifos(Imagen& img, const std::vector<Glifo>& glifos, double x, double base,
                   Color color) {
    const int ch = img.canales();
    recorrer(glifos, x, base, [&](int gx, int gy, const FT_Bitmap& bm) {
        for (int fy = 0; fy < static_cast<int>(bm.rows); ++fy) {
            const int yy = gy + fy;
            if (yy < 0 || yy >= img.alto) continue;
            const unsigned char* cob = bm.buffer + static_cast<long>(fy) * bm.pitch;
            for (int fx = 0; fx < static_cast<int>(bm.width); ++fx) {
                const int xx = gx + fx;
                if (xx < 0 || xx >= img.ancho || !cob[fx]) continue;
                std::uint8_t* p = img.en(xx, yy);
                const int a = (cob[fx] * color[3] + 127) / 255;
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

Caja Fuente::caja_tinta(std::string_view texto) const {
    Caja c{0, 0, 0, 0};
    bool alguno = false;
    recorrer(maquetar(*cara_ft_, texto, false, 0, nullptr), 0, ascendente(),
             [&](int x, int y, const FT_Bitmap& bm) {
                 const Caja g{x, y, x + static_cast<int>(bm.width), y + static_cast<int>(bm.rows)};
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
