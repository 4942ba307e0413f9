// Renders every summary wallpaper type from synthetic cached data into a folder, for looking at
// them: collages at several counts, clouds, the clock and a card, in es, ja and ru.
//
//   build-*/bin/resumen_muestras <folder>
#include <cstdio>
#include <string>

#include "bench/resumen_comun.hpp"
#include "foundation/idiomas.hpp"
#include "rendering/fichas.hpp"
#include "rendering/horarios.hpp"
#include "rendering/icono.hpp"
#include "rendering/sopa.hpp"

namespace gf = generar_fondos;
using namespace resumen_bench;

// Font set, content area and language are set by calls that return nothing and are not passed to
// most renderers, so each group of pictures first sets what it needs and later groups must set it
// again. Without a folder argument the program returns 2 before touching the disk.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: resumen_muestras <carpeta>\n");
        return 2;
    }
    const std::filesystem::path salida = argv[1];
    std::filesystem::create_directories(salida);
    // Must come before the first cachear(), which writes under the cache path set here. The folder
    // name is fixed, so a later run finds earlier covers and keeps those stored by URL; the same
    // index yields the same cover, so the pictures do not depend on that.
    preparar_carpeta("fondalia_muestras");
    const std::vector<std::string> nombres_es = {
        "Soda Stereo",   "Björk",     "The Velvet Underground",
        "Charly García", "Sigur Rós", "Godspeed You! Black Emperor"};
    const std::vector<std::string> nombres_ja = {"宇多田ヒカル", "坂本龍一", "椎名林檎",
                                                 "YELLOW MAGIC ORCHESTRA", "きゃりーぱみゅぱみゅ"};
    const std::vector<std::string> nombres_ru = {"Кино", "Аквариум", "Земфира", "Сплин",
                                                 "Мумий Тролль"};
    const std::vector<std::string> generos = {
        "rock",    "indie",    "post-rock",        "shoegaze",  "jazz", "electronic",
        "ambient", "trip-hop", "progressive rock", "dream pop", "folk"};
    struct Idioma {
        std::string codigo;
        // Points at one of the lists above, which outlive the loop.
        const std::vector<std::string>* nombres;
    };
    for (const Idioma& id :
         {Idioma{"es", &nombres_es}, Idioma{"ja", &nombres_ja}, Idioma{"ru", &nombres_ru}}) {
        gf::aplicar_juego("segoe", id.codigo);
        gf::aplicar_area();
        modos::fijar_idioma(id.codigo);
        // The language code leads the file name, as in es_bandas_16.jpg, so the three passes do
        // not overwrite one another.
        auto guardar = [&](const imagen::Imagen& img, const std::string& nombre) {
            gf::guardar(img, salida / (id.codigo + "_" + nombre + ".jpg"));
        };
        // Names wrap around when n exceeds the list, but covers do not: with the five Japanese
        // names and n = 7, tiles 5 and 6 repeat names 0 and 1 over covers 5 and 6.
        for (int n : {1, 4, 7, 16, 32}) {
            const std::string t = modos::titulo_de("bandas", "1month", n, id.codigo);
            guardar(modos::collage(items(n, *id.nombres), t, true), "bandas_" + std::to_string(n));
        }
        guardar(modos::collage(items(1, *id.nombres),
                               modos::titulo_de("discos", "7day", 1, id.codigo), true),
                "disco_1");
        guardar(modos::collage(items(16, *id.nombres), std::nullopt, false),
                "discos_16_sin_titulo");
        // Names go first because palabras() gives the largest weights to the first entries. In
        // Spanish the base has 6 + 11 = 17 words; from index 17 on the index is appended ("Soda
        // Stereo 17"), which keeps all 150 distinct, with weights falling from 1000 to about 18.8.
        std::vector<std::string> base = *id.nombres;
        base.insert(base.end(), generos.begin(), generos.end());
        guardar(modos::nube(
                    palabras(150, base),
                    [&](int) { return modos::titulo_de("sopa_generos", "overall", 0, id.codigo); },
                    imagen::rgb(124, 127, 212)),
                "sopa_150");
        guardar(modos::nube(palabras(12, base), {}, imagen::rgb(214, 138, 92)),
                "sopa_12_sin_titulo");
        // The 3000 and the date are fixed caption text, not computed from franjas(), whose slots
        // add up to 3293.
        guardar(
            modos::reloj_horarios(franjas(),
                                  idiomas::t(id.codigo, "f_horarios") + "   \u00b7   " +
                                      idiomas::t(id.codigo, "f_ultimos_temas", 3000, "01/02/24"),
                                  imagen::rgb(96, 182, 190)),
            "horarios");
        // The card's cover is stored under its own key as well as the URL's. The artist and the
        // empty second argument must match the first two fields of the item below, or the key
        // would belong to another card.
        cachear(3, modos::clave_de_ficha((*id.nombres)[0], ""));
        lastfm_datos::ItemNuevo nuevo{(*id.nombres)[0], "", 57, 1706745600, url_de(3)};
        // An empty result skips this sample and the run goes on.
        if (auto f = modos::ficha_de(nuevo, id.codigo, false,
                                     modos::titulo_de("artista_nuevo", "overall", 1, id.codigo)))
            guardar(*f, "artista_nuevo");
    }
    // Names in every script through the composer, a collage and a card (interface in Spanish).
    const std::vector<std::string> nombres = {
        "Sigur Rós",
        "Кино",
        "Χαρούλα Αλεξίου",
        "きのこ帝国",
        "방탄소년단",
        "周杰倫",
        "فيروز",
        "הדג נחש 12",
        "คาราบาว",
        "लता मंगेशकर",
        "ጥላሁን ገሠሠ",
        "Սիրուշո",
        "Sade 😀 ♥",
        "عمرو دياب",
        "Ofra הדג Haza",
        "Godspeed You! Black Emperor & The Very Long Named Orchestra of Everything Else"};
    // The loop above ends in Russian, so the font set and language are put back to Spanish here.
    gf::aplicar_juego("segoe", "es");
    modos::fijar_idioma("es");
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        gf::aplicar_area();
        cachear(static_cast<int>(i));
        // The offsets 6, 7 and 8 wrap over the 16 names, so each picture mixes four different ones
        // and every name passes once through each of the four fields. For i = 12 they are entries
        // 12, 2, 3 and 4.
        gf::DatosFondo meta{nombres[i],
                            "",
                            nombres[(i + 6) % nombres.size()],
                            nombres[(i + 7) % nombres.size()],
                            "1999",
                            nombres[(i + 8) % nombres.size()],
                            ""};
        // Built the same way as in cachear(), since the composer is given a file path and not a
        // URL.
        const auto ruta =
            rutas::CACHE_TAPAS() / (modos::_clave_url(url_de(static_cast<int>(i))) + ".jpg");
        gf::guardar(gf::componer(ruta, meta), salida / ("nombres_" + std::to_string(i) + ".jpg"));
    }
    // The long artist line in the whole canvas as the content area: it stays on the canvas.
    gf::aplicar_area(Config{{"area", {0.0, 0.0, 1.0, 1.0}}});
    gf::guardar(gf::componer(rutas::CACHE_TAPAS() / (modos::_clave_url(url_de(0)) + ".jpg"),
                             gf::DatosFondo{nombres.back(), "", "فيروز", "הדג נחש 12", "", "", ""}),
                salida / "nombres_area_entera.jpg");
    // Back to the default area, so the full-canvas one does not carry over into the collage and
    // card below.
    gf::aplicar_area();
    {
        // Sixteen tiles for sixteen names, so each appears exactly once.
        const auto todos = items(16, nombres);
        gf::guardar(modos::collage(todos, std::string("Nombres"), true),
                    salida / "nombres_collage.jpg");
        lastfm_datos::ItemNuevo nuevo{"فيروز", "", 57, 1706745600, url_de(3)};
        cachear(3, modos::clave_de_ficha(nuevo.artista, ""));
        if (auto f = modos::ficha_de(nuevo, "es", false, std::string("Artista nuevo del año")))
            gf::guardar(*f, salida / "nombres_ficha.jpg");
    }
    imagen::guardar_png(icono::dibujar(256), salida / "icono_256.png");
    // Without overwrite_existing, copy_file would throw on a second run into the same output
    // folder.
    const auto [ico, png] = icono::guardar();
    std::filesystem::copy_file(ico, salida / "icono.ico",
                               std::filesystem::copy_options::overwrite_existing);
    for (int lado : {16, 24, 32, 48})
        imagen::guardar_png(icono::dibujar(lado),
                            salida / ("icono_" + std::to_string(lado) + ".png"));
    std::printf("muestras en %s\n", salida.string().c_str());
    return 0;
}
