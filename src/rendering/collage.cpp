/*
 * Builds the whole picture from a list of image URLs with names. The layout comes first, because
 * its tile side is the size the covers are cut to; the cut tiles then serve both as the grid and
 * as the material of the backdrop. Painting order matters: backdrop, blurred shadows, tiles, and
 * last a transparent layer with the names and the caption. A cover that cannot be downloaded or
 * decoded costs one grey tile and a printed line, not the collage.
 */
#include "rendering/collage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/registro.hpp"
#include "foundation/texto.hpp"
#include "rendering/collage_disposicion.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/paralelo.hpp"
#include "rendering/imagen/remuestreo.hpp"
#include "rendering/modos_marco.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;
using imagen::Modo;

// Cuts the longer side equally at both ends before scaling: 640 x 480 gives c = 480 and x0 = 80,
// so columns 80 to 559 are kept at full height.
Imagen _cuadrada(Imagen img, int lado) {
    // No copies of a cover that is already RGB and square: a collage cuts dozens of them.
    if (img.modo != Modo::RGB) img = imagen::convertir(img, Modo::RGB);
    const int w = img.ancho, h = img.alto, c = std::min(w, h);
    if (w == h) return imagen::redimensionar(img, lado, lado);
    const int x0 = (w - c) / 2, y0 = (h - c) / 2;
    return imagen::redimensionar(imagen::region(img, {x0, y0, x0 + c, y0 + c}), lado, lado);
}

// Blurs on a 360 x 360 miniature, where a small radius is cheap and spreads widely once enlarged.
// The second blur, during the enlargement, works at canvas scale.
Imagen _fondo_desde(const std::vector<Imagen>& imagenes, double oscuridad) {
    Imagen mini;
    if (imagenes.size() == 1) {
        mini = imagen::desenfocar(imagen::redimensionar(imagenes[0], 360, 360), 22);
    } else {
        mini = imagen::nueva(360, 360, Modo::RGB);
        // Sixteen cells of 90 pixels fill the miniature row by row. With 3 images, cell 3 takes 3
        // % 3 = 0, the first one again; images past the sixteenth are not used. The emptiness test
        // keeps the modulo from dividing by zero.
        for (std::size_t i = 0; i < 16 && !imagenes.empty(); ++i) {
            const Imagen celda = imagen::redimensionar(imagenes[i % imagenes.size()], 90, 90);
            imagen::pegar(mini, celda, static_cast<int>(i % 4) * 90, static_cast<int>(i / 4) * 90);
        }
        mini = imagen::desenfocar(mini, 26);
    }
    using gf::H;
    using gf::W;
    // The square is enlarged to W x W and only a band of H rows from row 480 is kept, so the
    // images are cropped to the canvas rather than stretched to its shape.
    Imagen f = imagen::redimensionar_desenfocado(mini, W, W, 480, 480 + H, 64);
    imagen::mezclar_color(f, imagen::rgb(0, 0, 0), oscuridad);
    return con_grano(std::move(f), 5);
}

namespace {

// The tiles' covers. Those the cache holds are checked, decoded (once) and cut square on every
// core, since each cover is independent of the others; the rest are fetched one after another, so
// that downloads reach the image hosts in order. Covers that could not be had are reported in the
// tiles' order and drawn as plain squares.
std::vector<Imagen> teselas_de(const std::vector<ItemCollage>& items, int lado, int& fallidas) {
    const int n = static_cast<int>(items.size());
    std::vector<Imagen> teselas(items.size());
    // char and not bool: vector<bool> packs several flags into one byte, and threads setting
    // neighbouring flags would race.
    std::vector<char> listas(items.size(), 0);
    std::vector<std::optional<std::string>> errores(items.size());
    // Each turn writes only to slot i of vectors already at full size, so the threads need no
    // lock.
    imagen::por_turnos(n, [&](int i) {
        std::optional<gf::Tapa> t = gf::tapa_en_cache(_clave_url(items[i].arte));
        if (!t) return;
        try {
            teselas[i] = _cuadrada(std::move(t->imagen), lado);
            listas[i] = 1;
        } catch (const std::exception& e) {
            errores[i] = e.what();
        }
    });
    for (int i = 0; i < n; ++i) {
        // A slot with neither mark was not in the cache. One that was cached but failed while
        // being cut already has its error and is not fetched again.
        if (listas[i] || errores[i]) continue;
        try {
            teselas[i] = _cuadrada(_tapa(items[i].arte).imagen, lado);
        } catch (const std::exception& e) {
            errores[i] = e.what();
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!errores[i]) continue;
        const ItemCollage& it = items[i];
        std::printf("   (no pude bajar %s: %s)\n",
                    it.artista.empty() ? "?" : registro::visible(it.artista).c_str(),
                    registro::visible(registro::sin_secretos(*errores[i])).c_str());
        // Adds to the caller's counter, which therefore has to start at 0.
        ++fallidas;
        // The placeholder has the side of a real tile, so the backdrop and the pasting treat it
        // like the others.
        teselas[i] = imagen::nueva(lado, lado, Modo::RGB, imagen::rgb(30, 30, 34));
    }
    return teselas;
}

}  // namespace

Imagen collage(const std::vector<ItemCollage>& items, const std::optional<std::string>& titulo,
               bool con_nombre) {
    // Gives the empty list its own message; the grid of 0 items has usadas = 0, which the overload
    // below would refuse as well.
    if (items.empty()) throw std::invalid_argument("collage sin imagenes");
    return collage(items, _grilla_simetrica(static_cast<int>(items.size())), titulo, con_nombre);
}

Imagen collage(const std::vector<ItemCollage>& todos, const Grilla& g,
               const std::optional<std::string>& titulo, bool con_nombre, int* placeholders) {
    // Testing usadas < 1 first keeps a negative number from turning huge in the size_t cast. A
    // grid that passes has no zero in columnas or filas, by which the layout divides.
    if (g.usadas < 1 || g.usadas > g.columnas * g.filas ||
        static_cast<std::size_t>(g.usadas) > todos.size())
        throw std::invalid_argument("collage: menos imagenes que teselas");
    // The shape is the caller's: the tiles drawn are the ones its title counts.
    const std::vector<ItemCollage> items(todos.begin(), todos.begin() + g.usadas);
    const int n = g.usadas;
    const bool doble = con_nombre && n == 1 && !items[0].album.empty();
    const DisposicionCollage d =
        disponer_collage(_caja(), g, con_nombre, doble, titulo.has_value());
    // Many tiles in a small area can leave a side of zero or less, while the images need at least
    // one pixel.
    const int s = std::max(1, d.lado);

    int fallidas = 0;
    const std::vector<Imagen> teselas = teselas_de(items, s, fallidas);
    if (placeholders) *placeholders = fallidas;
    Imagen fondo = _fondo_desde(teselas, OSCURIDAD_COLLAGE);

    // Shadows first, so that they lie under the tiles.
    Imagen sombras = imagen::nueva(gf::W, gf::H, Modo::L);
    // All the shadows share one mask, so a single blur serves them. Each rectangle is 6 pixels
    // wider than its tile on both sides and shifted down, from 12 below the top to 26 below the
    // bottom, which makes the shadow fall downwards.
    for (int i = 0; i < n; ++i) {
        const int x = d.x_de(i), y = d.y_de(i);
        imagen::rectangulo(sombras, x - 6, y + 12, x + s + 6, y + s + 26,
                           imagen::gris(SOMBRA_COLLAGE));
    }
    imagen::desenfocar_mascara(sombras, RADIO_SOMBRA_COLLAGE);
    imagen::pintar(fondo, imagen::rgb(0, 0, 0), sombras);
    for (int i = 0; i < n; ++i) imagen::pegar(fondo, teselas[i], d.x_de(i), d.y_de(i));

    Imagen capa = imagen::nueva(gf::W, gf::H, Modo::RGBA);
    if (con_nombre) {
        std::vector<std::string> nombres;
        for (const ItemCollage& it : items) nombres.push_back(texto::mayusculas(it.artista));
        // The fitting measures many names at the same size; the map loads the typeface once per
        // size tried.
        std::map<int, imagen::Fuente> por_tam;
        const int t =
            tam_nombres(nombres, d.tam_nombre, s, [&](const std::string& x, int tam, int ls) {
                auto it = por_tam.find(tam);
                if (it == por_tam.end())
                    it = por_tam.emplace(tam, gf::cargar_fuente(gf::F_LIGHT(), tam)).first;
                return gf::ancho_ls(x, it->second, ls);
            });
        const int ls = espaciado_nombre(t);
        const imagen::Fuente fn = gf::cargar_fuente(gf::F_LIGHT(), t);
        const imagen::Fuente fa = gf::cargar_fuente(gf::F_SERIF_I(), static_cast<int>(t * 0.82));
        for (int i = 0; i < n; ++i) {
            const int x = d.x_de(i), y = d.y_de(i);
            // The fitting stops at a minimum size even if a name is still too wide, so each name
            // is also shortened here, to the same limit of s - 8.
            const std::string nombre = gf::recortar(nombres[i], fn, ls, s - 8);
            const double ancho = gf::ancho_ls(nombre, fn, ls);
            // The gap under the tile grows with it: a side of 500 gives 22 pixels.
            const int yn = y + s + static_cast<int>(s * 0.045);
            gf::dibujar_ls(capa, x + std::floor((s - ancho) / 2), yn, nombre, fn,
                           imagen::rgb(238, 240, 244, 240), ls);
            if (doble) {
                const imagen::Color acento = gf::color_acento(teselas[i]);
                const std::string album = gf::recortar(items[i].album, fa, 0, s - 8);
                fa.dibujar(capa, x + (s - fa.avance(album)) / 2,
                           yn + t + static_cast<int>(s * 0.022), album,
                           imagen::rgb(acento[0], acento[1], acento[2], 245));
            }
        }
    }
    if (titulo) _rotulo(capa, *titulo, d.y_rotulo);
    imagen::componer_alfa(fondo, capa);
    return fondo;
}

}  // namespace modos
