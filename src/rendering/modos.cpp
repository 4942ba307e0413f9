#include "rendering/modos.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "foundation/idiomas.hpp"
#include "listening/datos.hpp"
#include "net/http.hpp"
#include "rendering/collage.hpp"
#include "rendering/collage_disposicion.hpp"
#include "rendering/fichas.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/horarios.hpp"
#include "rendering/sopa.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;

namespace {

// The largest count any summary wallpaper uses is the word cloud's 150.
constexpr int CANTIDAD_MAXIMA = 200;

constexpr std::array<std::string_view, 8> TIPOS = {"discos",      "bandas",  "sopa_generos",
                                                   "sopa_bandas", "tema",    "artista_nuevo",
                                                   "disco_nuevo", "horarios"};

std::string texto_de(const Config& cfg, const char* clave, const std::string& si_falta) {
    if (!cfg.is_object() || !cfg.contains(clave)) return si_falta;
    const auto& v = cfg[clave];
    return v.is_string() ? v.get<std::string>() : "";
}

// The truth of a configuration value as the user would read it: false, 0, "", null, [] are off.
bool verdad(const Config& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_null()) return false;
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return true;
}

// True when the file was written less than 6 hours ago.
bool vigente(const std::filesystem::path& ruta) {
    std::error_code ec;
    const auto cuando = std::filesystem::last_write_time(ruta, ec);
    if (ec) return false;
    const auto edad = std::filesystem::file_time_type::clock::now() - cuando;
    return edad < std::chrono::hours(HORAS_VIGENCIA);
}

template <class Item>
std::vector<ItemCollage> para_collage(const std::vector<Item>& items) {
    std::vector<ItemCollage> v;
    for (const Item& it : items) {
        ItemCollage c{it.arte, it.artista, {}};
        if constexpr (requires { it.album; }) c.album = it.album;
        v.push_back(std::move(c));
    }
    return v;
}

struct Pedido {
    const Config& cfg;
    std::string tipo, periodo, idioma;
    int cantidad;
    bool con_titulo;
    const Avisar& avisar;
    // Set when a picture could not be had (a grey tile stands in its place).
    bool* incompleto;

    std::optional<std::string> titulo(int n) const {
        if (!con_titulo) return std::nullopt;
        return titulo_de(tipo, periodo, n, idioma);
    }
};

std::optional<Imagen> de_collage(const Pedido& p, std::vector<ItemCollage> items, bool con_nombre) {
    if (items.empty()) return std::nullopt;
    // One grid for the cut, the title and the drawing: the title counts the tiles drawn.
    const Grilla g = _grilla_simetrica(static_cast<int>(items.size()));
    items.resize(static_cast<std::size_t>(g.usadas));
    int grises = 0;
    Imagen img = collage(items, g, p.titulo(g.usadas), con_nombre, &grises);
    if (grises > 0) *p.incompleto = true;
    return img;
}

std::optional<Imagen> de_horarios(const Pedido& p) {
    const auto h = datos::horarios(p.cfg, p.avisar);
    bool alguna = false;
    for (const auto& f : h.franjas) alguna = alguna || f.temas > 0;
    if (!alguna) return std::nullopt;
    std::optional<std::string> titulo;
    if (p.con_titulo)
        titulo = idiomas::t(p.idioma, "f_horarios") + "   \u00b7   " +
                 idiomas::t(p.idioma, "f_ultimos_temas", h.total,
                            h.desde ? fecha_corta(*h.desde) : std::string("?"));
    return reloj_horarios(h.franjas, titulo, _acento_del_periodo(p.cfg, p.periodo));
}

std::optional<Imagen> de_sopa(const Pedido& p) {
    const auto estilos = p.tipo == "sopa_generos"
                             ? datos::top_estilos(p.cfg, p.periodo, p.cantidad, p.avisar)
                             : datos::top_bandas_texto(p.cfg, p.periodo, p.cantidad);
    if (estilos.empty()) return std::nullopt;
    HacerTitulo hacer;
    if (p.con_titulo) hacer = [&p](int n) { return titulo_de(p.tipo, p.periodo, n, p.idioma); };
    return nube(estilos, hacer, _acento_del_periodo(p.cfg, p.periodo));
}

std::optional<Imagen> de_ficha(const Pedido& p) {
    const bool disco = p.tipo == "disco_nuevo";
    const auto item = disco ? datos::disco_nuevo(p.cfg) : datos::artista_nuevo(p.cfg);
    if (!item) return std::nullopt;
    return ficha_de(*item, p.idioma, disco, p.titulo(1));
}

std::optional<Imagen> renderizar(const Pedido& p) {
    if (p.tipo == "discos")
        return de_collage(p, para_collage(datos::top_discos(p.cfg, p.periodo, p.cantidad)),
                          p.cantidad == 1);
    if (p.tipo == "bandas")
        return de_collage(p, para_collage(datos::top_bandas(p.cfg, p.periodo, p.cantidad)), true);
    if (p.tipo == "horarios") return de_horarios(p);
    if (p.tipo == "artista_nuevo" || p.tipo == "disco_nuevo") return de_ficha(p);
    if (p.tipo == "tema") return tema_top(p.cfg, p.periodo, p.titulo(1));
    return de_sopa(p);
}

}  // namespace

std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& tipo,
                                             const std::string& periodo, int cantidad,
                                             const Avisar& avisar, std::optional<bool> con_titulo) {
    // An unknown type is refused before its name takes part in a file name.
    if (std::find(TIPOS.begin(), TIPOS.end(), tipo) == TIPOS.end())
        throw std::runtime_error("modo desconocido: " + tipo);
    // Counts come from the configuration file: one far beyond the largest wallpaper (150 words)
    // would only overflow the requests and layouts built from it.
    if (cantidad < 1 || cantidad > CANTIDAD_MAXIMA)
        throw std::runtime_error("cantidad fuera de rango: " + std::to_string(cantidad));
    const bool titulos = con_titulo.value_or(!(cfg.is_object() && cfg.contains("mostrar_titulo")) ||
                                             verdad(cfg["mostrar_titulo"]));
    const std::string idioma = texto_de(cfg, "idioma", "es");
    fijar_idioma(idioma);
    std::string juego = texto_de(cfg, "fuentes", gf::POR_DEFECTO);
    if (juego.empty()) juego = gf::POR_DEFECTO;
    gf::aplicar_juego(juego, idioma);
    gf::aplicar_area(cfg);

    const std::string nombre =
        nombre_archivo(tipo, periodo, cantidad, titulos, idioma, juego,
                       texto_de(cfg, "color", std::string(COLOR_DE_FABRICA)));
    const auto destino = SALIDA() / nombre;
    // Only a real file is reused: a link planted under the name is replaced by the next save.
    std::error_code ec;
    if (std::filesystem::symlink_status(destino, ec).type() ==
            std::filesystem::file_type::regular &&
        vigente(destino))
        return destino;

    bool incompleto = false;
    const Pedido p{cfg, tipo, periodo, idioma, cantidad, titulos, avisar, &incompleto};
    const auto img = renderizar(p);
    if (!img) return std::nullopt;
    // Made from what arrived before the pass ran out of time, it could lack data (tags, photos
    // that were cut off): it is not kept, and the item fails like any other.
    if (http::plazo_vencido()) throw http::PlazoVencido();
    const auto ruta = _guardar(*img, nombre);
    // With grey tiles in place of pictures that did not download, it serves for now but is not
    // the finished wallpaper: dated as already stale, the next time the item comes up it is made
    // again (and its pictures asked for again).
    if (incompleto) {
        std::error_code e;
        std::filesystem::last_write_time(ruta,
                                         std::filesystem::file_time_type::clock::now() -
                                             std::chrono::hours(HORAS_VIGENCIA) -
                                             std::chrono::minutes(1),
                                         e);
    }
    return ruta;
}

std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& tipo,
                                             const std::string& periodo,
                                             const std::string& cantidad, const Avisar& avisar,
                                             std::optional<bool> con_titulo) {
    return generar(cfg, tipo, periodo, std::stoi(cantidad), avisar, con_titulo);
}

}  // namespace modos
