#include "rendering/imagen/tipografia.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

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
    // The fallback faces at this size, loaded when a text first needs one.
    std::mutex cerrojo_respaldos;
    bool respaldos_cargados = false;
    std::vector<std::shared_ptr<CaraFuente>> respaldos;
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

// A stretch of the text drawn with one face.
struct Tramo {
    const CaraFuente* cara;
    std::size_t desde, largo;  // bytes
};

// Splits the text into stretches: characters the font has stay with it; the others go to the
// first fallback that has them. Blanks and characters nobody has stay with the stretch before.
std::vector<Tramo> tramos(CaraFuente& c, std::string_view texto) {
    std::vector<Tramo> out;
    const CaraFuente* actual = &c;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t antes = i;
        const char32_t cp = siguiente(texto, i);
        const CaraFuente* elegida = actual;
        if (cp > 0x20 && FT_Get_Char_Index(c.cara, cp) != 0) {
            elegida = &c;
        } else if (cp > 0x20 && (actual == &c || FT_Get_Char_Index(actual->cara, cp) == 0)) {
            for (const auto& r : respaldos_de(c))
                if (FT_Get_Char_Index(r->cara, cp) != 0) {
                    elegida = r.get();
                    break;
                }
        }
        if (elegida != actual) {
            if (antes > inicio) out.push_back({actual, inicio, antes - inicio});
            actual = elegida;
            inicio = antes;
        }
    }
    if (texto.size() > inicio || out.empty())
        out.push_back({actual, inicio, texto.size() - inicio});
    return out;
}

// A shaped run: glyph ids with pen positions in 26.6 relative to the run's origin.
struct Glifo {
    FT_Face cara;
    unsigned id;
    long x;  // 26.6
    long y;  // 26.6, up
};

std::vector<Glifo> formar(CaraFuente& c, std::string_view texto, long* avance) {
    std::vector<Glifo> out;
    long x = 0, y = 0;
    for (const Tramo& t : tramos(c, texto)) {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, texto.data(), static_cast<int>(texto.size()),
                           static_cast<unsigned>(t.desde), static_cast<int>(t.largo));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(t.cara->hb, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        out.reserve(out.size() + n);
        for (unsigned i = 0; i < n; ++i) {
            out.push_back(
                {t.cara->cara, info[i].codepoint, x + pos[i].x_offset, y + pos[i].y_offset});
            x += pos[i].x_advance;
            y += pos[i].y_advance;
        }
        hb_buffer_destroy(buf);
    }
    if (avance) *avance = x;
    return out;
}

// Renders each glyph of the run at (x, baseline) and hands its coverage bitmap to `f`.
template <class F>
void recorrer(CaraFuente& c, double x, double base, std::string_view texto, F&& f) {
    for (const Glifo& g : formar(c, texto, nullptr)) {
        FT_Face cara = g.cara;
        const double gx = x + g.x / 64.0, gy = base - g.y / 64.0;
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

}  // namespace

void fijar_respaldos(std::vector<Respaldo> respaldos) {
    std::lock_guard<std::mutex> l(cerrojo_registro());
    registro_respaldos() = std::move(respaldos);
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
    long a = 0;
    formar(*cara_ft_, texto, &a);
    return a / 64.0;
}

Caja Fuente::caja_tinta(std::string_view texto) const {
    Caja c{0, 0, 0, 0};
    bool alguno = false;
    recorrer(*cara_ft_, 0, ascendente(), texto, [&](int x, int y, const FT_Bitmap& bm) {
        const Caja g{x, y, x + static_cast<int>(bm.width), y + static_cast<int>(bm.rows)};
        c = alguno ? Caja{std::min(c.x0, g.x0), std::min(c.y0, g.y0), std::max(c.x1, g.x1),
                          std::max(c.y1, g.y1)}
                   : g;
        alguno = true;
    });
    return c;
}

void Fuente::dibujar(Imagen& img, double x, double y, std::string_view texto, Color color) const {
    const int ch = img.canales();
    recorrer(*cara_ft_, x, y + ascendente(), texto, [&](int gx, int gy, const FT_Bitmap& bm) {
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

}  // namespace imagen
