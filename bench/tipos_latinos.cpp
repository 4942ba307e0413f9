// Every wallpaper type made once with Latin names, short ones and ones long enough to be cut,
// for counting instructions (valgrind --tool=callgrind): each type runs in its own function, so
// callgrind_annotate --inclusive=yes gives one figure per type. No timing of its own.
//
//   valgrind --tool=callgrind build-*/bin/tipos_latinos
#include <string>
#include <vector>

#include "bench/resumen_comun.hpp"
#include "rendering/fichas.hpp"
#include "rendering/horarios.hpp"
#include "rendering/sopa.hpp"

namespace gf = generar_fondos;
using namespace resumen_bench;

namespace {

// The last entry must stay the over-long one: tipo_sonando and tipo_ficha take it with
// NOMBRES.back() as the artist whose text has to be cut.
const std::vector<std::string> NOMBRES = {
    "Soda Stereo",
    "Björk",
    "The Velvet Underground",
    "Charly García",
    "Sigur Rós",
    "Godspeed You! Black Emperor & The Very Long Named Orchestra of Everything Else"};
const std::string LARGO =
    "Lift Your Skinny Fists Like Antennas to Heaven (Remastered Deluxe Edition with Bonus Tracks "
    "and Demos)";

// Kept out of line so that the call stays a separate entry in the profile instead of being merged
// into main.
[[gnu::noinline]] void tipo_sonando() {
    // The index must match the one given to url_de below, since the cover's path is derived from
    // that address.
    cachear(0);
    const auto tapa = rutas::CACHE_TAPAS() / (modos::_clave_url(url_de(0)) + ".jpg");
    const gf::DatosFondo meta{NOMBRES.back(), "", LARGO, LARGO, "2000", "Canada", ""};
    // LARGO is 102 bytes, so the title part alone is 102 + 3 + 102 = 207 bytes before the artist
    // is added.
    const std::string nombre = gf::nombre_archivo(NOMBRES.back(), LARGO + " - " + LARGO);
    gf::guardar(gf::componer(tapa, meta), rutas::AHORA() / nombre);
}

[[gnu::noinline]] void tipo_collage() {
    // The count 32 is repeated in the items, the title and the file name; change all three
    // together.
    gf::guardar(modos::collage(items(32, NOMBRES), std::string("32 artistas"), true),
                modos::SALIDA() /
                    modos::nombre_archivo("bandas", "overall", 32, true, "es", "segoe", "violeta"));
}

[[gnu::noinline]] void tipo_nube() {
    std::vector<std::string> base = NOMBRES;
    // Six names plus these five genres give 11 base words for the 150 requested.
    base.insert(base.end(), {"rock", "indie", "post-rock", "shoegaze", "dream pop"});
    gf::guardar(modos::nube(
                    palabras(150, base), [](int) { return std::string("Tus generos"); },
                    imagen::rgb(124, 127, 212)),
                modos::SALIDA() / "nube.jpg");
}

[[gnu::noinline]] void tipo_reloj() {
    gf::guardar(modos::reloj_horarios(franjas(), "Tus horarios", imagen::rgb(96, 182, 190)),
                modos::SALIDA() / "reloj.jpg");
}

[[gnu::noinline]] void tipo_ficha() {
    lastfm_datos::ItemNuevo nuevo{NOMBRES.back(), "", 57, 1706745600, url_de(3)};
    cachear(3, modos::clave_de_ficha(nuevo.artista, ""));
    // An empty result is skipped silently, so the figure for this type would then lack the saving
    // and the run would still exit with 0.
    if (auto f = modos::ficha_de(nuevo, "es", false, std::string("Artista nuevo del año")))
        gf::guardar(*f, modos::SALIDA() / "ficha.jpg");
}

}  // namespace

// Folder, font set, area and language are set before the first type, so these calls are charged to
// main and not to any type's inclusive figure.
int main() {
    preparar_carpeta("fondalia_tipos_latinos");
    gf::aplicar_juego("segoe", "es");
    gf::aplicar_area();
    modos::fijar_idioma("es");
    tipo_sonando();
    tipo_collage();
    tipo_nube();
    tipo_reloj();
    tipo_ficha();
    return 0;
}
