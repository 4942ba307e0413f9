/*
 * Draws the window's small pictures with the wallpaper image library. Check images and typeface
 * samples are drawn on a larger canvas and then reduced, which smooths their edges. A sample first
 * finds its typeface set, then shortens the artist and album to the width available, writes them
 * and scales the result down.
 */
#include "window/dibujos.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/texto.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/remuestreo.hpp"
#include "rendering/rgba_premultiplicado.hpp"

namespace app {

namespace {

struct Colores {
    imagen::Color relleno, borde, tinta;
};

// Checked and partial share the default colours, and only those two marks are drawn with `tinta`;
// for the others it has no visible effect.
Colores colores_de(Marca m) {
    using imagen::rgb;
    switch (m) {
        case Marca::no_disponible:
            return {rgb(0xf0, 0xf0, 0xf0), rgb(0xc8, 0xc8, 0xc8), rgb(0xc8, 0xc8, 0xc8)};
        case Marca::vacia:
            return {rgb(0xff, 0xff, 0xff), rgb(0x8d, 0x8d, 0x94), rgb(0xff, 0xff, 0xff)};
        default:
            return {rgb(0x7b, 0x7b, 0x85), rgb(0x63, 0x63, 0x6c), rgb(0xff, 0xff, 0xff)};
    }
}

bool es_blanco(const std::string& c) {
    return c == " " || c == "\t" || c == "\n" || c == "\r" || c == "\xC2\xA0" ||
           c == "\xE3\x80\x80";
}

}  // namespace

imagen::Imagen casilla(Marca marca) {
    constexpr int G = LADO_CASILLA * 4;  // 52
    imagen::Imagen img = imagen::nueva(G, G, imagen::Modo::RGBA, {0, 0, 0, 0});
    const Colores c = colores_de(marca);
    // Coordinates belong to the 52-pixel canvas, so the border of 4 becomes 1 pixel after the
    // reduction and the tick's stroke of 6 becomes 1.5.
    imagen::rectangulo_redondeado(img, 0, 0, G - 1, G - 1, 12, c.relleno, c.borde, 4);
    if (marca == Marca::marcada) {
        imagen::lineas(img, {{12, 26.4}, {21.2, 36.4}, {40, 14.8}}, c.tinta, 6);
    } else if (marca == Marca::parcial) {
        imagen::rectangulo(img, 14, 24, 38, 28, c.tinta);  // (13.6, 23.6)-(38.4, 28.4)
    }
    return modos::redimensionar_rgba(img, LADO_CASILLA, LADO_CASILLA);
}

std::string acortar(std::string_view texto, const imagen::Fuente& fuente, double ancho,
                    double espaciado) {
    auto chars = generar_fondos::caracteres(texto);
    const auto medir = [&](const std::vector<std::string>& cs) {
        double w = 0;
        for (const auto& c : cs) w += fuente.avance(c);
        // There is one gap fewer than characters; with no characters that would give minus
        // `espaciado`, hence the floor at 0.
        return std::max(0.0, w + espaciado * (static_cast<double>(cs.size()) - 1));
    };
    if (medir(chars) <= ancho) return std::string(texto);
    // The dots count as three characters, so each also pays `espaciado`. If not even they fit,
    // `chars` runs empty and the result is still "...".
    auto con_puntos = [&] {
        auto cs = chars;
        for (const char* p : {".", ".", "."}) cs.emplace_back(p);
        return cs;
    };
    while (!chars.empty() && medir(con_puntos()) > ancho) chars.pop_back();
    while (!chars.empty() && es_blanco(chars.back())) chars.pop_back();
    std::string r;
    for (const auto& c : chars) r += c;
    return r + "...";
}

imagen::Imagen muestra_vacia() {
    return imagen::nueva(ANCHO_MUESTRA, ALTO_MUESTRA, imagen::Modo::RGB, FONDO_MUESTRA);
}

imagen::Imagen muestra(std::string_view juego, std::string_view artista, std::string_view album) {
    const auto& lista = generar_fondos::JUEGOS();
    const generar_fondos::Juego* j = generar_fondos::buscar_juego(lista, juego);
    if (!j) j = generar_fondos::buscar_juego(lista, generar_fondos::POR_DEFECTO);
    if (!j) throw imagen::ErrorFuente("sin juego de tipos");
    const imagen::Fuente f_nombre = generar_fondos::cargar_fuente(j->nombre, 30);
    const imagen::Fuente f_album = generar_fondos::cargar_fuente(j->album, 25);

    imagen::Imagen img =
        imagen::nueva(ANCHO_MUESTRA * 2, ALTO_MUESTRA * 2, imagen::Modo::RGB, FONDO_MUESTRA);
    // Limits are for the doubled, 344-pixel canvas: text starting at 14 and 320 wide ends at 334.
    // Capitals come before shortening because their widths differ, and the spacing of 3 must match
    // the step in the loop below.
    const std::string nombre = acortar(texto::mayusculas(artista), f_nombre, 320, 3);
    const std::string disco = acortar(album, f_album, 320, 0);
    double x = 14;
    for (const auto& c : generar_fondos::caracteres(nombre)) {
        f_nombre.dibujar(img, x, 12, c, imagen::rgb(238, 240, 244));
        x += f_nombre.avance(c) + 3;
    }
    f_album.dibujar(img, 14, 50, disco, imagen::rgb(198, 186, 168));
    return imagen::redimensionar(img, ANCHO_MUESTRA, ALTO_MUESTRA);
}

imagen::Imagen para_previa(const imagen::Imagen& img, int ancho, int alto) {
    if (img.vacia()) return img;
    if (img.ancho <= ancho && img.alto <= alto) return img;
    const double f =
        std::min(static_cast<double>(ancho) / img.ancho, static_cast<double>(alto) / img.alto);
    // 1000 x 1000 into 392 x 245 gives a factor of 0.245 and so 245 x 245. A 4000 x 1 strip would
    // round to height 0, hence the minimum of 1.
    const int w = std::max(1, static_cast<int>(std::lround(img.ancho * f)));
    const int h = std::max(1, static_cast<int>(std::lround(img.alto * f)));
    return imagen::redimensionar(img, std::min(w, ancho), std::min(h, alto));
}

}  // namespace app
