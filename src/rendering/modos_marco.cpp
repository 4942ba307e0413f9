/*
 * Holds the steps the summary renderers have in common, from naming a wallpaper to saving it.
 * generar first sets the language and the drawing area, then builds the name it uses both to look
 * for a fresh file and to save a new one. In between, the renderers come here for titles, accents,
 * captions, covers and grain. The language is kept as shared state, and the area is read again on
 * each call, so both must be set before anything is drawn.
 */
#include "rendering/modos_marco.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

#include "foundation/archivos.hpp"
#include "foundation/hora_local.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/nombres.hpp"
#include "foundation/resumenes.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "listening/datos.hpp"
#include "rendering/curados.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;

std::filesystem::path SALIDA() {
    return rutas::RESUMEN();
}

namespace {

std::string& idioma_global() {
    static std::string idioma = "es";
    return idioma;
}

// Characters that would change which file is meant (folders, drives, devices).
std::string limpio_para_archivo(std::string s) {
    for (char& c : s) {
        // Where char is signed, the bytes of accented UTF-8 letters are negative; without this
        // cast they would count as below 32 and become "_".
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    // Each search restarts at the pair just replaced, so longer runs are covered too: "..."
    // becomes "__." and "...." becomes "____".
    if (s.find("..") != std::string::npos)
        for (std::size_t i = s.find(".."); i != std::string::npos; i = s.find("..", i))
            s.replace(i, 2, "__");
    return s;
}

std::string md5_hex(const std::string& s) {
    return resumenes::md5_hex(s);
}

std::string reemplazar_todo(std::string s, const std::string& de, const std::string& a) {
    for (std::size_t i = s.find(de); i != std::string::npos; i = s.find(de, i + a.size()))
        s.replace(i, de.size(), a);
    return s;
}

}  // namespace

std::string nombre_archivo(const std::string& tipo, const std::string& periodo, int cantidad,
                           bool con_titulo, const std::string& idioma, const std::string& juego,
                           const std::string& color) {
    // generar finds a reusable file by this name, so a change of language, typefaces, colour or
    // titles must alter it, or the fresh old picture would be returned.
    const std::string n = tipo + " " + periodo + " " + std::to_string(cantidad) + " " + idioma +
                          " " + juego + (color.empty() ? "" : " " + color) +
                          (con_titulo ? "" : " sin titulo");
    // Language, typefaces and colour come from the configuration file as written: whatever their
    // length and characters, the name stays one valid name.
    return nombres::acotar(nombres::sin_invisibles(limpio_para_archivo(n)), ".jpg");
}

std::string titulo_de(const std::string& tipo, const std::string& periodo, int n,
                      const std::string& idioma) {
    // "overall" has no period phrase; the space left at the end of the title is trimmed on return.
    const std::string cuando =
        periodo == "overall" ? "" : idiomas::t(idioma, "f_cuando_" + periodo);
    std::string t;
    if (tipo == "artista_nuevo" || tipo == "disco_nuevo" || tipo == "tema" ||
        tipo.rfind("sopa_", 0) == 0) {
        t = idiomas::t(idioma, "f_" + tipo) + " " + cuando;
    } else {
        const std::string base = tipo == "discos" ? "f_disco" : "f_banda";
        // With "discos", n = 1 takes the phrase "f_disco_1" without a number, while n = 16 gives
        // "16 " and the phrase "f_disco_n".
        t = n == 1 ? idiomas::t(idioma, base + "_1") + " " + cuando
                   : std::to_string(n) + " " + idiomas::t(idioma, base + "_n") + " " + cuando;
    }
    return texto::sin_blancos_extremos(t);
}

std::optional<imagen::Color> color_elegido(const Config& cfg) {
    std::string nombre(COLOR_DE_FABRICA);
    if (cfg.is_object() && cfg.contains("color")) {
        const auto& v = cfg["color"];
        // A value that is not text becomes an empty name, which matches no entry and so ends at
        // the first colour of the table.
        nombre = v.is_string() ? v.get<std::string>() : "";
    }
    if (nombre == "auto") return std::nullopt;
    for (const auto& c : COLORES)
        if (c.nombre == nombre) return c.color;
    return COLORES[0].color;
}

imagen::Color _acento_del_periodo(const Config& cfg, const std::string& periodo) {
    // A configured colour returns here, so the album query and cover fetch happen only for "auto".
    if (auto c = color_elegido(cfg)) return *c;
    try {
        const auto discos = datos::top_discos(cfg, periodo, 1);
        if (!discos.empty()) {
            const Imagen tapa = _tapa(discos.front().arte).imagen;
            return gf::color_acento(imagen::convertir(tapa, imagen::Modo::RGB));
        }
    } catch (const std::exception&) {
        // Any failure on the way leaves the fallback accent.
    }
    return ACENTO_RESPALDO;
}

std::string fecha_corta(long long t) {
    const std::tm local = hora_local::desglosar(static_cast<std::time_t>(t));
    char b[32];
    std::strftime(b, sizeof b, "%d/%m/%y", &local);
    return b;
}

std::string idioma_actual() {
    return idioma_global();
}
void fijar_idioma(const std::string& idioma) {
    idioma_global() = idioma;
}

imagen::Caja _caja() {
    return gf::area_px();
}
int _centro_util() {
    return eje_de(_caja());
}
int _pie_del_area() {
    return pie_de(_caja());
}

void _rotulo(Imagen& capa, const std::string& texto, int y) {
    const imagen::Fuente f = gf::cargar_fuente(gf::F_REG(), 24);
    const double ancho = gf::ancho_ls(texto, f, 6);
    // The half width is rounded down to keep the start on a whole pixel: a width of 301 starts 150
    // to the left of the axis.
    const double x = _centro_util() - std::floor(ancho / 2);
    gf::dibujar_ls(capa, x, y, texto, f, imagen::rgb(255, 255, 255, 150), 6);
}

void _rotulo_en(Imagen& img, const std::string& texto, int y) {
    // A band of rows around the 24-pixel caption, not a full-size layer (16 MB to fill and scan).
    const int y0 = std::clamp(y - 64, 0, img.alto), y1 = std::clamp(y + 128, y0, img.alto);
    // For y = 1034 in an image 1080 high, the band covers rows 970 to 1080 and the caption lands
    // on its row 64.
    Imagen capa = imagen::nueva(img.ancho, y1 - y0, imagen::Modo::RGBA);
    _rotulo(capa, texto, y - y0);
    imagen::componer_alfa(img, capa, 0, y0);
}

Imagen con_grano(Imagen fondo, double fuerza) {
    // A cloud's backdrop is made on a thread of its own, beside other rendering.
    static std::mutex cerrojo;
    static std::mt19937_64 semillas{std::random_device{}()};
    std::uint64_t semilla = 0;
    {
        // The lock covers only the draw from the shared generator; the slow grain then runs
        // unlocked on this call's own image.
        std::lock_guard<std::mutex> l(cerrojo);
        semilla = semillas();
    }
    imagen::granular_en(fondo, fuerza, semilla);
    return fondo;
}

std::string _clave_url(const std::string& url) {
    return "url" + md5_hex(url);
}

gf::Tapa _tapa(const std::string& url) {
    try {
        return gf::tener_tapa(url, _clave_url(url));
    } catch (const std::exception&) {
        if (url.find("/770x0/") == std::string::npos) throw;
    }
    // The smaller image is cached under its own URL's key, and being outside the try, its failure
    // reaches the caller.
    const std::string chica = reemplazar_todo(url, "/770x0/", "/300x300/");
    return gf::tener_tapa(chica, _clave_url(chica));
}

void sombra_y_capa(Imagen& fondo, const Imagen& capa, double fuerza) {
    // The shadow is made from a separate copy of the alpha and painted first, so the layer itself
    // stays sharp on top.
    Imagen alfa = imagen::canal(capa, 3);
    imagen::desenfocar_mascara(alfa, 16);
    imagen::escalar(alfa, fuerza);
    imagen::pintar(fondo, imagen::rgb(0, 0, 0), alfa);
    imagen::componer_alfa(fondo, capa);
}

std::filesystem::path _guardar(const Imagen& img, const std::string& nombre) {
    archivos::crear_carpetas(SALIDA());
    const auto ruta = SALIDA() / nombre;
    gf::guardar_entero(img, ruta);
    return ruta;
}

}  // namespace modos
