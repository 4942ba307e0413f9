// The now-playing wallpaper file: resolving the album, naming the file after the track and the
// look, and composing it once; later passes for the same track and look reuse the file.
#include <cstdio>
#include <system_error>
#include <vector>

#include "engine/interrupcion.hpp"
#include "foundation/archivos.hpp"
#include "foundation/nombres.hpp"
#include "foundation/numeros.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "listening/arte_del_reproductor.hpp"
#include "listening/reproductores.hpp"
#include "metadata/fuentes.hpp"
#include "rendering/curados.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;

std::string texto_o(const Config* cfg, const char* k, const char* si_vacio) {
    if (cfg) {
        const auto it = cfg->find(k);
        if (it != cfg->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return it->get<std::string>();
    }
    return si_vacio;
}

// "<typefaces> <language> <x0>-<y0>-<x1>-<y1>" for the typeface set and area in force: part of
// every now-playing file name, so that a change of look makes new files.
std::string sello(const Config* cfg) {
    const generar_fondos::Area& a = generar_fondos::AREA();
    // Written the same whatever the locale: a decimal comma would rename every wallpaper.
    const std::string area = numeros::fijo(a.x0, 3) + "-" + numeros::fijo(a.y0, 3) + "-" +
                             numeros::fijo(a.x1, 3) + "-" + numeros::fijo(a.y1, 3);
    return texto_o(cfg, "fuentes", "segoe") + " " + texto_o(cfg, "idioma", "es") + " " + area;
}

// The player's picture as the cover: read where it is safe (arte_del_reproductor), decoded
// whole within the limits of any cover, and kept in the covers' folder under one name that
// the next such picture replaces (passes run one at a time). Nothing, and one log line, when
// it is refused.
std::optional<fs::path> tapa_del_reproductor(const std::string& arte) {
    const auto rechazada = [&](const std::string& por_que) {
        registro::registrar("    no uso la imagen del reproductor (" + por_que +
                            "): " + reproductores::cortar(arte, 200));
        return std::nullopt;
    };
    std::string bytes;
    try {
        bytes = arte_del_reproductor::leer(arte, arte_del_reproductor::casa(),
                                           arte_del_reproductor::limite());
        imagen::decodificar(bytes, /*entera=*/true);
    } catch (const arte_del_reproductor::Rechazo& e) {
        return rechazada(e.what());
    } catch (const imagen::ErrorImagen& e) {
        return rechazada(std::string("no es una imagen entera: ") + e.what());
    }
    const fs::path ruta = rutas::CACHE_TAPAS() / "imagen_del_reproductor";
    archivos::crear_carpetas(ruta.parent_path());
    archivos::escribir(ruta, bytes);
    return ruta;
}

}  // namespace

std::optional<fs::path> fondo_de(const std::string& artista, const std::string& album,
                                 const std::string& tema, const Config* cfg,
                                 const std::string& arte) {
    fs::create_directories(rutas::AHORA());

    std::optional<fuentes::Meta> meta = fuentes::resolver(artista, album);
    if (!meta && !tema.empty()) {
        meta = fuentes::resolver_por_tema(artista, tema);
        if (meta) registro::registrar("    el album no existia, la cancion cae en: " + meta->album);
    }
    // What the catalogues do not know, the player may still show: its own picture, with the
    // names it gave.
    const bool del_reproductor = !meta && !arte.empty();
    if (del_reproductor)
        meta = fuentes::Meta{artista, album, "", arte, "reproductor", artista, std::nullopt};
    if (!meta) return std::nullopt;

    generar_fondos::aplicar_juego(texto_o(cfg, "fuentes", "segoe"), texto_o(cfg, "idioma", "es"));
    if (cfg)
        generar_fondos::aplicar_area(*cfg);
    else
        generar_fondos::aplicar_area();

    nlohmann::json registro_tema = *meta;
    registro_tema["tema"] = tema;

    const std::string titulo = tema.empty()          ? meta->album
                               : meta->album.empty() ? tema
                                                     : meta->album + " - " + tema;
    const fs::path destino = rutas::AHORA() / fs::u8path(generar_fondos::nombre_archivo(
                                                  meta->artista, titulo, sello(cfg)));

    // The file of this track and look, or the one an older version named differently (other
    // cut, marks of every script dropped) where that one is still there. A device name is never
    // looked at: on Windows it is the device.
    std::vector<fs::path> hechos{destino};
    const std::string previo =
        generar_fondos::nombre_archivo_previo(meta->artista, titulo + " [" + sello(cfg) + "]");
    if (!previo.empty() && !nombres::es_dispositivo(previo))
        hechos.push_back(rutas::AHORA() / fs::u8path(previo));
    std::error_code ec;
    for (const fs::path& hecho : hechos) {
        if (fs::is_regular_file(hecho, ec)) {
            // Touched so that pruning, newest first, keeps the wallpaper in use.
            fs::last_write_time(hecho, fs::file_time_type::clock::now(), ec);
            return hecho;
        }
    }

    // Keyed by the key form (not plain normalising) so that albums named only in other scripts
    // do not all share one cached cover.
    imagen::Imagen tapa;
    if (del_reproductor) {
        const auto propia = tapa_del_reproductor(arte);
        if (!propia) return std::nullopt;
        tapa = imagen::leer(*propia);
    } else {
        // The decode that checks a cached cover is the one composed.
        tapa = generar_fondos::tener_tapa(meta->arte, texto::forma(meta->artista + meta->album))
                   .imagen;
    }
    generar_fondos::guardar_entero(generar_fondos::componer(std::move(tapa), registro_tema),
                                   destino);
    registro::registrar("    fondo nuevo: " + archivos::texto_de(destino.filename()) + " (" +
                        meta->fuente + ")");
    podar(rutas::AHORA(), LIMITE_AHORA_MB, destino);
    return destino;
}

}  // namespace now_playing
