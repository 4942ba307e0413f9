/*
 * Paints the hourly clock in layers. reloj_horarios takes its positions from geometria_reloj,
 * starts from an opaque gradient, and gathers the ring, wedges, hour labels and centre text on one
 * transparent canvas. That canvas is merged onto the gradient with its shadow, and the caption is
 * written last, directly on the merged picture. Wedge lengths and brightness are relative to the
 * busiest hour, so the peak must be known before esfera runs.
 */
#include "rendering/horarios.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/idiomas.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/horarios_disposicion.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/tipografia.hpp"
#include "rendering/modos_marco.hpp"
#include "rendering/rgba_premultiplicado.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;
using imagen::Modo;

namespace {

// 30 at the top to 14 at the bottom; no grain.
Imagen fondo_reloj() {
    Imagen f = imagen::nueva(gf::W, gf::H, Modo::RGB);
    for (int y = 0; y < gf::H; ++y) {
        // 16.0 keeps the arithmetic in floating point; the cast then cuts to a whole level.
        // Halfway down, v is 30 - 8 = 22 and blue is 25.
        const int v = static_cast<int>(30 - 16.0 * y / gf::H);
        std::uint8_t* p = f.fila(y);
        for (int x = 0; x < gf::W; ++x, p += 3) {
            p[0] = p[1] = static_cast<std::uint8_t>(v);
            p[2] = static_cast<std::uint8_t>(v + 3);
        }
    }
    return f;
}

// A pie slice as a polygon: the centre and its arc, finely divided (under 0.03 px from the true
// arc at these radii). Only the slice's own bounds are scanned, unlike a full-disc sector fill.
std::vector<imagen::Punto> cuna(int centro, int largo, double inicio) {
    // The loop includes both ends, so 32 steps give 33 arc points, and with the centre the outline
    // has 34 vertices.
    constexpr int PASOS = 32;
    std::vector<imagen::Punto> v{{centro, centro}};
    for (int i = 0; i <= PASOS; ++i) {
        const double a = (inicio + GRADOS_BARRA * i / PASOS) * std::numbers::pi / 180;
        v.emplace_back(centro + largo * std::cos(a), centro + largo * std::sin(a));
    }
    return v;
}

// Drawn at three times the size and reduced, so the wedges' edges are smooth.
Imagen esfera(const std::vector<lastfm_datos::Franja>& filas, int r, long long pico,
              const imagen::Color& acento, int L) {
    // M is the dial's centre in enlarged pixels. With r = 430, L is 868 and M is 1302, while the
    // longest wedge reaches 1290, so 12 enlarged pixels stay free at the edge.
    const int Z = SUPERMUESTREO_RELOJ, M = Z * L / 2;
    Imagen e = imagen::nueva(Z * L, Z * L, Modo::RGBA);
    for (const auto& f : filas) {
        const double inicio = angulo_barra(f.hora);
        // The length is truncated at final size and only then tripled. An hour without plays gets
        // exactly RADIO_HUECO, so the hole drawn below swallows its wedge.
        const int largo = largo_barra(r, static_cast<int>(f.temas), static_cast<int>(pico)) * Z;
        const double b = brillo_barra(static_cast<int>(f.temas), static_cast<int>(pico));
        const imagen::Color c =
            imagen::rgb(static_cast<int>(acento[0] * b), static_cast<int>(acento[1] * b),
                        static_cast<int>(acento[2] * b), 210);
        imagen::poligono(e, cuna(M, largo, inicio), c);
    }
    const int hueco = RADIO_HUECO * Z;
    // Wedges start at the centre, so this transparent disc, 168 * 3 = 504 in radius, is what opens
    // the hole. It has to follow them.
    imagen::elipse(e, M - hueco, M - hueco, M + hueco, M + hueco, imagen::rgb(0, 0, 0, 0));
    return redimensionar_rgba(e, L, L);
}

void centrado(Imagen& capa, const imagen::Fuente& f, double cx, double y, const std::string& t,
              imagen::Color c) {
    f.dibujar(capa, cx - f.avance(t) / 2, y, t, c);
}

}  // namespace

Imagen reloj_horarios(const std::vector<lastfm_datos::Franja>& filas,
                      const std::optional<std::string>& titulo, const imagen::Color& acento) {
    Imagen fondo = fondo_reloj();
    const GeometriaReloj g = geometria_reloj(_caja(), titulo.has_value());
    long long pico = 0;
    for (const auto& f : filas) pico = std::max(pico, f.temas);
    // With no rows, or rows without plays, the divisor becomes 1 rather than 0.
    const long long P = pico > 0 ? pico : 1;

    Imagen capa = imagen::nueva(gf::W, gf::H, Modo::RGBA);
    imagen::elipse(capa, g.cx - g.r, g.cy - g.r, g.cx + g.r, g.cy + g.r, std::nullopt,
                   imagen::rgb(255, 255, 255, 34), 1);
    // A very small area can push r to -4 or lower, which leaves no positive side for the dial's
    // square.
    if (g.L > 0)
        imagen::componer_alfa(capa, esfera(filas, g.r, P, acento, g.L), g.cx - g.L / 2,
                              g.cy - g.L / 2);

    const imagen::Fuente f26 = gf::cargar_fuente(gf::F_REG(), 26);
    for (int h = 0; h < 24; h += 3) {
        // Two digits and a terminator, so hour 3 reads "03" and hour 21 reads "21".
        const char t[3] = {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), '\0'};
        const auto [px, py] = punto_etiqueta(g, h);
        // The anchor is raised by 13, half the font size, since centrado adjusts x alone.
        centrado(capa, f26, px, py - 13, t, imagen::rgb(170, 172, 180, 220));
    }

    // The earliest hour among those with the most plays.
    const lastfm_datos::Franja* mayor = nullptr;
    for (const auto& f : filas)
        if (!mayor || f.temas > mayor->temas || (f.temas == mayor->temas && f.hora < mayor->hora))
            mayor = &f;
    // Without rows the centre stays empty; rows that all hold zero plays still name the earliest
    // hour.
    if (mayor) {
        const std::string idioma = idioma_actual();
        centrado(capa, gf::cargar_fuente(gf::F_LIGHT(), 44), g.cx, g.cy - 68,
                 idiomas::t(idioma, "f_pico_hora", mayor->hora), imagen::rgb(238, 240, 244, 240));
        centrado(capa, gf::cargar_fuente(gf::F_REG(), 30), g.cx, g.cy + 6,
                 std::to_string(mayor->porcentaje) + "%", imagen::con_alfa(acento, 240));
        const std::string nota = idiomas::t(idioma, "f_pico_texto");
        // The measuring callback loads the real font at each size tried, which keeps tam_nota
        // itself free of fonts.
        const auto [tam, ls] = tam_nota(nota, [](const std::string& t, int tamano, int espacio) {
            return gf::ancho_ls(t, gf::cargar_fuente(gf::F_REG(), tamano), espacio);
        });
        const imagen::Fuente fn = gf::cargar_fuente(gf::F_REG(), tam);
        // Flooring half the width starts the spaced text on a whole pixel, as g.cx is an integer.
        gf::dibujar_ls(capa, g.cx - std::floor(gf::ancho_ls(nota, fn, ls) / 2), g.cy + 46, nota, fn,
                       imagen::rgb(170, 172, 180, 215), ls);
    }
    sombra_y_capa(fondo, capa, 0.5);
    if (titulo) _rotulo_en(fondo, *titulo, _pie_del_area());
    return fondo;
}

}  // namespace modos
