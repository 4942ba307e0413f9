#include "rendering/sopa.hpp"

#include <cmath>
#include <cstdio>
#include <future>
#include <map>

#include "foundation/texto.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/paralelo.hpp"
#include "rendering/imagen/remuestreo.hpp"
#include "rendering/imagen/tipografia.hpp"
#include "rendering/modos_marco.hpp"
#include "rendering/rgba_premultiplicado.hpp"
#include "rendering/sopa_disposicion.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;
using imagen::Modo;

Imagen _fondo_de_nube(const imagen::Color& acento) {
    const imagen::Caja a = _caja();
    const double cx = (a.x0 + a.x1) / 2.0 / gf::W, cy = (a.y0 + a.y1) / 2.0 / gf::H;
    Imagen mini = imagen::nueva(96, 60, Modo::RGB, imagen::rgb(9, 9, 12));
    for (auto [f, w] : {std::pair{0.66, 0.1}, std::pair{0.46, 0.2}, std::pair{0.3, 0.34}}) {
        imagen::Color c{};
        for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(9 + (acento[k] - 9) * w);
        c[3] = 255;
        imagen::elipse(mini, cx * 96 - 96 * f, cy * 60 - 60 * f, cx * 96 + 96 * f, cy * 60 + 60 * f,
                       c);
    }
    mini = imagen::desenfocar(mini, 6);
    return con_grano(imagen::redimensionar_desenfocado(mini, gf::W, gf::H, 0, gf::H, 120), 5);
}

namespace {

// Fonts of the word typeface by size, loaded once per cloud.
class Tipos {
  public:
    const imagen::Fuente& de(int tam) {
        auto it = fuentes_.find(tam);
        if (it == fuentes_.end())
            it = fuentes_.emplace(tam, gf::cargar_fuente(gf::F_SEMI(), tam)).first;
        return it->second;
    }

  private:
    std::map<int, imagen::Fuente> fuentes_;
};

// A word drawn on its own, blurred by its softness: the layer's offset and pixels.
struct Suelta {
    int x = 0, y = 0;
    Imagen px;
};

// Sharp words are drawn straight on the layer; the soft ones are drawn apart (the typeface is
// not shared across threads), blurred on every core, each word alone, and laid on the layer in
// the cloud's order, so that overlapping edges mix as if drawn one by one.
void dibujar_palabras(Imagen& capa, const std::vector<Colocada>& puestas, Tipos& tipos,
                      std::size_t n, const imagen::Color& acento) {
    std::vector<Suelta> sueltas(puestas.size());
    std::vector<double> sigmas(puestas.size());
    for (std::size_t i = 0; i < puestas.size(); ++i) {
        const Colocada& p = puestas[i];
        const imagen::Fuente& f = tipos.de(p.tam);
        const imagen::Color color = tono_palabra(p.indice, n, acento);
        sigmas[i] = suavidad_palabra(p.indice, n);
        if (sigmas[i] < 0.2) continue;
        const int m = static_cast<int>(sigmas[i] * 3) + 6;
        Suelta& s = sueltas[i];
        s.x = p.x - m;
        s.y = p.y - m;
        s.px = imagen::nueva(p.tinta.ancho() + 2 * m, p.tinta.alto() + 2 * m, Modo::RGBA);
        f.dibujar(s.px, m - p.tinta.izq, m - p.tinta.arr, p.texto, color);
    }
    imagen::por_turnos(static_cast<int>(puestas.size()), [&](int i) {
        if (sigmas[i] >= 0.2) sueltas[i].px = desenfocar_rgba(sueltas[i].px, sigmas[i]);
    });
    for (std::size_t i = 0; i < puestas.size(); ++i) {
        const Colocada& p = puestas[i];
        if (sigmas[i] < 0.2)
            tipos.de(p.tam).dibujar(capa, p.x - p.tinta.izq, p.y - p.tinta.arr, p.texto,
                                    tono_palabra(p.indice, n, acento));
        else
            imagen::componer_alfa(capa, sueltas[i].px, sueltas[i].x, sueltas[i].y);
    }
}

}  // namespace

Imagen nube(const std::vector<lastfm_datos::ItemEstilo>& estilos, const HacerTitulo& hacer_titulo,
            const imagen::Color& acento) {
    // The backdrop does not depend on the words: it is made while they are placed.
    std::future<Imagen> fondo_listo = std::async(std::launch::async, _fondo_de_nube, acento);
    std::vector<std::string> textos;
    std::vector<double> pesos;
    for (const auto& e : estilos) {
        textos.push_back(texto::mayusculas(e.estilo));
        pesos.push_back(e.peso);
    }
    const std::vector<double> rel = relativos(pesos);
    const Campo campo = campo_de(_caja(), static_cast<bool>(hacer_titulo));
    Tipos tipos;
    const MedirPalabra medir = [&](const std::string& t, int tam) {
        const imagen::Caja c = tipos.de(tam).caja_tinta(t);
        return Tinta{c.x0, c.y0, c.x1, c.y1};
    };
    const std::vector<Colocada> puestas = mejor_reparto(textos, rel, campo, medir);

    Imagen capa = imagen::nueva(gf::W, gf::H, Modo::RGBA);
    const std::size_t n = estilos.size();
    dibujar_palabras(capa, puestas, tipos, n, acento);
    Imagen fondo = fondo_listo.get();
    sombra_y_capa(fondo, capa, 0.5);
    if (hacer_titulo && !puestas.empty())
        _rotulo_en(fondo, hacer_titulo(static_cast<int>(puestas.size())), _pie_del_area());
    std::printf("   palabras dibujadas: %d de %d\n", static_cast<int>(puestas.size()),
                static_cast<int>(n));
    return fondo;
}

}  // namespace modos
