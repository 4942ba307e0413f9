/*
 * Builds wallpaper cards for a single record by filling the composer's data and handing it a cover
 * that is already decoded. Both card functions take the same path: gather the texts, get the cover
 * under the key from clave_de_ficha, compose, then add the optional caption. Composing uses up the
 * cover's pixels, and the caption is drawn over the finished picture, so it has to come last.
 * ficha_de turns a failed cover into no card, while tema_top lets the exception reach its caller.
 */
#include "rendering/fichas.hpp"

#include "foundation/idiomas.hpp"
#include "foundation/texto.hpp"
#include "listening/datos.hpp"
#include "metadata/fuentes.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/modos_marco.hpp"

namespace modos {

namespace gf = generar_fondos;
using imagen::Imagen;

namespace {

Imagen con_rotulo(Imagen img, const std::optional<std::string>& titulo) {
    if (titulo) _rotulo_en(img, *titulo, _pie_del_area());
    return img;
}

}  // namespace

std::string clave_de_ficha(const std::string& artista, const std::string& album) {
    // The artist alone keeps its own form before the "x": a name wholly in another script
    // would otherwise vanish from "Кинох" and leave every artist card the key "x".
    if (album.empty()) return texto::forma(artista) + "x";
    return texto::forma(artista + album);
}

std::string linea_de_escuchas(const lastfm_datos::ItemNuevo& item, const std::string& idioma) {
    std::string l = idiomas::t(idioma, "f_escuchas_n", item.reproducciones);
    if (item.desde) l += "   \u00b7   " + idiomas::t(idioma, "f_desde", fecha_corta(item.desde));
    return l;
}

std::optional<Imagen> ficha_de(const lastfm_datos::ItemNuevo& item, const std::string& idioma,
                               bool con_disco, const std::optional<std::string>& titulo) {
    gf::DatosFondo meta;
    // Both fields take the item's own spelling, so the card shows it whatever the lookup below
    // finds.
    meta.artista = meta.artista_pedido = item.artista;
    meta.album = item.album;
    // The lookup adds only year and countries; when it finds nothing, the card is still made
    // without them.
    if (con_disco) {
        if (auto r = fuentes::resolver(item.artista, item.album)) {
            meta.anio = r->anio;
            meta.paises = r->paises.value_or("");
        }
    }
    meta.etiqueta = linea_de_escuchas(item, idioma);
    gf::Tapa tapa;
    try {
        tapa = gf::tener_tapa(item.arte, clave_de_ficha(item.artista, item.album));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Narrower than the block above: only image errors mean no card here, other exceptions pass
    // through.
    try {
        return con_rotulo(gf::componer(std::move(tapa.imagen), meta), titulo);
    } catch (const imagen::ErrorImagen&) {
        return std::nullopt;  // what was fetched is no image
    }
}

std::optional<Imagen> tema_top(const Config& cfg, const std::string& periodo,
                               const std::optional<std::string>& titulo) {
    const auto tema = datos::top_tema(cfg, periodo);
    if (!tema) return std::nullopt;
    const auto r = fuentes::resolver_por_tema(tema->first, tema->second);
    if (!r) return std::nullopt;
    gf::DatosFondo meta;
    meta.artista = r->artista;
    meta.artista_pedido = r->artista_pedido;
    meta.album = r->album;
    // The title comes from the listening data; the other fields come from the resolved record.
    meta.tema = tema->second;
    meta.anio = r->anio;
    meta.paises = r->paises.value_or("");
    gf::Tapa tapa = gf::tener_tapa(r->arte, clave_de_ficha(r->artista, r->album));
    return con_rotulo(gf::componer(std::move(tapa.imagen), meta), titulo);
}

}  // namespace modos
