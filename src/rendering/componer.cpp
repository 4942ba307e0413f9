// The now-playing wallpaper, step by step: backdrop from the cover (enlarged, blurred, darkened,
// vignetted, grained, capped in brightness), the sharp cover with its shadow and outline, and
// the right-aligned text with its own soft shadow.
#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <utility>

#include "foundation/texto.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/paralelo.hpp"
#include "rendering/imagen/remuestreo.hpp"

namespace generar_fondos {

namespace {

using imagen::Imagen;
using imagen::Modo;

constexpr imagen::Color OSCURO = imagen::rgb(6, 7, 10);
constexpr imagen::Color NEGRO = imagen::rgb(0, 0, 0);

inline std::uint8_t mix255(int a, int b, int m) {
    const int t = a * m + b * (255 - m) + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Step 1: the centred square of the cover.
Imagen cuadrado_de(const Imagen& tapa) {
    const int w = tapa.ancho, h = tapa.alto, s = std::min(w, h);
    return imagen::region(tapa, {(w - s) / 2, (h - s) / 2, (w + s) / 2, (h + s) / 2});
}

// Step 3 up to the blend toward the dark colour, which the next sweep applies, from the cover
// square brought to 360 x 360.
Imagen fondo_borroso(Imagen chica) {
    imagen::desenfocar_en(chica, 22);
    // Rows 480..2079 of the 2560 x 2560 enlargement, without computing the others.
    return imagen::redimensionar_desenfocado(chica, W, W, 480, 480 + H, 58);
}

// Step 4's mask, or nothing when it is 255 everywhere: the ellipse reaches past the canvas's
// corners, and a blur that repeats the edges keeps a uniform mask uniform, so the mix would
// return the backdrop unchanged.
std::optional<Imagen> mascara_vineta() {
    constexpr double x0 = -0.3 * W, y0 = -0.5 * H, x1 = 1.3 * W, y1 = 1.5 * H;
    if (imagen::elipse_cubre(x0, y0, x1, y1, W, H)) return std::nullopt;
    Imagen mascara = imagen::nueva(W, H, Modo::L);
    imagen::elipse(mascara, x0, y0, x1, y1, imagen::gris(255));
    imagen::desenfocar_en(mascara, 240);
    return mascara;
}

// One pixel of the sweep: blend toward the dark colour (`tabla`), vignette (`m`, mixing with
// the copy darkened to 45 %), grain `r` added around 128 and clipped.
inline std::uint8_t oscurecer_vinetear_granular(std::uint8_t v, const std::uint8_t* tabla,
                                                const std::uint8_t* oscuro, int m, int r) {
    v = tabla[v];
    if (m != 255) v = mix255(v, oscuro[v], m);
    return static_cast<std::uint8_t>(std::clamp(v + r - 128, 0, 255));
}

// The end of step 3 and steps 4-5 in one sweep; returns the mean 8-bit luma for step 6.
double vinetear_y_granular(Imagen& f) {
    const std::optional<Imagen> mascara = mascara_vineta();
    const imagen::TablaMezcla tabla = imagen::tabla_mezcla(OSCURO, 0.72);
    const imagen::Ruido ruido(5, 0x5EED);
    std::uint8_t oscuro[256];
    for (int v = 0; v < 256; ++v)
        oscuro[v] = static_cast<std::uint8_t>(static_cast<float>(v + 0.55 * (0 - v)));
    const std::vector<std::uint8_t> lleno(mascara ? 0 : W, 255);
    std::vector<unsigned long long> sumas(H, 0);
    imagen::en_paralelo(H, [&](int y0, int y1) {
        std::vector<std::uint8_t> r(W);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = f.fila(y);
            const std::uint8_t* m = mascara ? mascara->fila(y) : lleno.data();
            ruido.fila(y, r.data(), W);
            unsigned long long suma = 0;
            for (int x = 0; x < W; ++x, p += 3) {
                for (int k = 0; k < 3; ++k)
                    p[k] = oscurecer_vinetear_granular(p[k], tabla[k].data(), oscuro, m[x], r[x]);
                suma += (p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 0x8000) >> 16;
            }
            sumas[y] = suma;
        }
    });
    unsigned long long total = 0;
    for (auto s : sumas) total += s;
    return static_cast<double>(total) / (double(W) * H);
}

// Step 8: black through a blurred rectangle of value 190 under the cover. Only the box that
// the blur can reach is built and blurred (the rest of the mask is zero).
void sombra_tapa(Imagen& f, int tx, int ty, int lado) {
    const int alcance = imagen::alcance_desenfoque(42) + 1;
    const int x0 = tx - 6, y0 = ty + 16, x1 = tx + lado + 6, y1 = ty + lado + 40;
    const imagen::Caja caja{std::max(0, x0 - alcance), std::max(0, y0 - alcance),
                            std::min(W, x1 + 1 + alcance), std::min(H, y1 + 1 + alcance)};
    if (caja.vacia()) return;
    Imagen m = imagen::nueva(caja.ancho(), caja.alto(), Modo::L);
    imagen::rectangulo(m, x0 - caja.x0, y0 - caja.y0, x1 - caja.x0, y1 - caja.y0,
                       imagen::gris(190));
    imagen::desenfocar_en(m, 42);
    imagen::pintar(f, NEGRO, m, caja.x0, caja.y0);
}

struct Linea {
    std::string texto;
    imagen::Fuente fuente;
};

}  // namespace

imagen::Imagen componer(const std::filesystem::path& ruta_tapa, const DatosFondo& meta) {
    return componer(imagen::leer(ruta_tapa), meta);
}

namespace {

// Steps 10-20 and the shadow of step 21: the text layer, transparent away from the text, and
// its soft shadow (the layer's alpha blurred, at 85 %), both with their corner (ox, oy) on the
// canvas. Nothing here reads the backdrop, so it is made while the backdrop is.
struct CapaTexto {
    Imagen capa, sombra;
    int ox = 0, oy = 0;
};

CapaTexto capa_de_texto(const DatosFondo& meta, imagen::Color acento, int tx) {
    // 10-14. Text, fitted to the maximum width. Right-aligned lines may never start left of
    // the content area or of the canvas, nor end past the canvas: in a wide area the cover
    // leaves less room on its left than the design's width, and the lines are shortened to it.
    const double e = escala_area();
    const int R = std::min(tx - static_cast<int>(120 * e), W);
    const imagen::Caja area = area_px();
    const double M =
        std::max(0, std::min(static_cast<int>(1080 * e), R - std::clamp(area.x0, 0, W)));
    const std::string artista =
        texto::mayusculas(meta.artista_pedido.empty() ? meta.artista : meta.artista_pedido);
    imagen::Fuente fa =
        encoger(artista, F_LIGHT(), static_cast<int>(82 * e), static_cast<int>(40 * e), 9, M);
    const Linea l_artista{recortar(artista, fa, 9, M), fa};
    imagen::Fuente fb =
        encoger(meta.album, F_SERIF_I(), static_cast<int>(48 * e), static_cast<int>(28 * e), 0, M);
    const Linea l_album{recortar(meta.album, fb, 0, M), fb};
    std::optional<Linea> l_tema;
    if (!meta.tema.empty()) {
        imagen::Fuente ft =
            encoger(meta.tema, F_LIGHT(), static_cast<int>(34 * e), static_cast<int>(22 * e), 2, M);
        l_tema = Linea{recortar(meta.tema, ft, 2, M), ft};
    }
    std::vector<std::string> partes;
    for (const auto* p : {&meta.anio, &meta.paises, &meta.etiqueta})
        if (!p->empty()) partes.push_back(*p);
    const imagen::Fuente fp = cargar_fuente(F_REG(), std::max(12, static_cast<int>(22 * e)));
    const std::vector<std::string> pie =
        partes.empty() ? std::vector<std::string>{} : repartir_pie(partes, fp, 5, M);

    // 15. Vertical positions.
    const int y_regla = mover(0, 682).second;
    const int y_artista = mover(0, 716).second;
    const int y_album = y_artista + l_artista.fuente.tam() + static_cast<int>(42 * e);
    const int y_tema = y_album + l_album.fuente.tam() + static_cast<int>(36 * e);
    int y_pie = l_tema ? y_tema + l_tema->fuente.tam() + static_cast<int>(36 * e)
                       : y_album + l_album.fuente.tam() + static_cast<int>(40 * e);

    // 16-20. The text layer. Only the box around the text (with room for overhangs and the
    // shadow's blur) is allocated.
    const int paso_pie = fp.tam() + static_cast<int>(14 * e);
    const int y_fin = y_pie + static_cast<int>(pie.size()) * paso_pie + fp.tam();
    constexpr int MARGEN = 200;
    const int ox = std::clamp(R - static_cast<int>(M) - MARGEN, 0, W),
              oy = std::clamp(y_regla - MARGEN, 0, H);
    Imagen capa = imagen::nueva(std::clamp(R + MARGEN, 0, W) - ox,
                                std::clamp(y_fin + MARGEN, 0, H) - oy, Modo::RGBA);
    imagen::Color regla = acento;
    regla[3] = 255;
    imagen::rectangulo(capa, R - static_cast<int>(150 * e) - ox, y_regla - oy, R - ox,
                       y_regla + 2 - oy, regla);
    const double x_r = R - ox;
    // A line right-aligned at R; one that cannot fit at all (not even "...") is left out rather
    // than drawn past the area's left edge.
    auto linea_ls = [&](const Linea& l, int y, imagen::Color color, double ls) {
        const double ancho = ancho_ls(l.texto, l.fuente, ls);
        if (ancho <= M) dibujar_ls(capa, x_r - ancho, y - oy, l.texto, l.fuente, color, ls);
    };
    linea_ls(l_artista, y_artista, imagen::rgb(245, 246, 248, 255), 9);
    const double ancho_album = ancho_ls(l_album.texto, l_album.fuente, 0);
    if (ancho_album <= M)
        l_album.fuente.dibujar(capa, x_r - ancho_album, y_album - oy, l_album.texto, regla);
    if (l_tema) linea_ls(*l_tema, y_tema, imagen::rgb(232, 236, 240, 225), 2);
    for (const auto& linea : pie) {
        linea_ls(Linea{linea, fp}, y_pie, imagen::rgb(255, 255, 255, 120), 5);
        y_pie += paso_pie;
    }

    // 21, first half: the shadow.
    Imagen sombra = imagen::canal(capa, 3);
    imagen::desenfocar_mascara(sombra, 16);
    imagen::escalar(sombra, 0.85);
    return {std::move(capa), std::move(sombra), ox, oy};
}

}  // namespace

imagen::Imagen componer(Imagen tapa, const DatosFondo& meta) {
    // 1-2. Cover square and accent.
    if (tapa.modo != Modo::RGB) tapa = imagen::convertir(tapa, Modo::RGB);
    Imagen cuadrado = tapa.ancho == tapa.alto ? std::move(tapa) : cuadrado_de(tapa);
    tapa = Imagen{};
    const auto [tx, ty] = mover(1500, 420);
    const double e = escala_area();
    const int lado = static_cast<int>(760 * e);
    // The square is read at three sizes, each on its own core: the accent's, the backdrop's and
    // the one drawn. All three are made before the canvas exists, and the square's pixels (6 MB
    // for a 1400 px cover) are let go first.
    std::future<imagen::Color> acento =
        std::async(std::launch::async, [&cuadrado] { return color_acento(cuadrado); });
    std::future<Imagen> dibujada = std::async(std::launch::async, [&cuadrado, lado] {
        return lado > 0 ? imagen::redimensionar(cuadrado, lado, lado) : Imagen{};
    });
    Imagen chica = imagen::redimensionar(cuadrado, 360, 360);
    // The text layer is laid out and drawn on another core while the backdrop is made: neither
    // reads the other, and the result is the same as one after the other.
    std::future<CapaTexto> texto =
        std::async(std::launch::async,
                   [&meta, a = acento.get(), tx = tx] { return capa_de_texto(meta, a, tx); });
    const Imagen tapa_dibujada = dibujada.get();
    cuadrado = Imagen{};

    // 3-6. Backdrop.
    Imagen f = fondo_borroso(std::move(chica));
    const double luz = vinetear_y_granular(f);
    if (luz > OBJETIVO_LUZ) imagen::mezclar_color(f, OSCURO, std::min(0.6, 1 - OBJETIVO_LUZ / luz));

    // 7-9. The cover with its shadow and a 1-pixel white outline.
    if (lado > 0) {
        sombra_tapa(f, tx, ty, lado);
        imagen::pegar(f, tapa_dibujada, tx, ty);
        imagen::rectangulo(f, tx, ty, tx + lado - 1, ty + lado - 1, std::nullopt, imagen::gris(255),
                           1);
    }

    // 21. The text's soft shadow, then the text itself.
    const CapaTexto t = texto.get();
    imagen::pintar(f, NEGRO, t.sombra, t.ox, t.oy);
    imagen::componer_alfa(f, t.capa, t.ox, t.oy);
    return f;
}

namespace {

// The fields above from a record (missing or non-text values read as "").
DatosFondo datos_de(const nlohmann::json& meta) {
    auto campo = [&](const char* k) {
        if (!meta.is_object()) return std::string();
        const auto it = meta.find(k);
        if (it == meta.end()) return std::string();
        if (it->is_string()) return it->get<std::string>();
        if (it->is_number_integer()) return std::to_string(it->get<long long>());
        return std::string();
    };
    return {campo("artista"), campo("artista_pedido"), campo("album"),   campo("tema"),
            campo("anio"),    campo("paises"),         campo("etiqueta")};
}

}  // namespace

imagen::Imagen componer(const std::filesystem::path& ruta_tapa, const nlohmann::json& meta) {
    return componer(ruta_tapa, datos_de(meta));
}

imagen::Imagen componer(Imagen tapa, const nlohmann::json& meta) {
    return componer(std::move(tapa), datos_de(meta));
}

void guardar(const imagen::Imagen& fondo, const std::filesystem::path& ruta) {
    imagen::guardar_jpeg(fondo, ruta, 96);
}

void guardar(imagen::Imagen&& fondo, const std::filesystem::path& ruta) {
    imagen::guardar_jpeg(std::move(fondo), ruta, 96);
}

}  // namespace generar_fondos
