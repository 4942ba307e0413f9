// The window's logic without a display: the grid's cells and clicks, the settings record the
// window writes, the area editor's drag rules, the shorten-to-fit rule and the result queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/claves.hpp"
#include "listening/datos.hpp"
#include "listening/periodos.hpp"
#include "rendering/generar_fondos.hpp"
#include "support/temporal.hpp"
#include "window/ajustes.hpp"
#include "window/cola.hpp"
#include "window/dibujos.hpp"
#include "window/editor_area.hpp"
#include "window/rejilla.hpp"

namespace {

using namespace app;

// The service is the only key set here, and it is enough for the grid's rules: which leaves count
// as available is decided from it alone in these tests.
Config lastfm() {
    return Config{{"servicio", "lastfm"}};
}
Config spotify() {
    return Config{{"servicio", "spotify"}};
}

// Calling rfind with start position 0 can only match at the very beginning, so this counts the
// keys that start with prefijo. Callers pass the closing bar too ("bandas|"), which keeps out a
// block whose name merely begins with the same letters.
std::size_t cuantas(const Seleccion& s, std::string_view prefijo) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [&](const std::string& k) { return k.rfind(prefijo, 0) == 0; }));
}

// A leaf key is block|period|count. A header key starts with col: (one period, every count), fil:
// (one count, every period) or blq: (the whole block), and its cell lists the leaves it stands for
// in a fixed order, which the vectors compare as well.
TEST(Rejilla, EightyOneLeavesAndTheCellsThatStandForThem) {
    EXPECT_EQ(hojas().size(), 81u);
    const struct {
        const char* clave;
        std::vector<std::string> hojas;
    } casos[] = {
        {"col:discos:12month",
         {"discos|12month|1", "discos|12month|4", "discos|12month|8", "discos|12month|16",
          "discos|12month|32"}},
        {"fil:bandas:4",
         {"bandas|7day|4", "bandas|1month|4", "bandas|3month|4", "bandas|6month|4",
          "bandas|12month|4", "bandas|overall|4"}},
        {"blq:sopa_generos",
         {"sopa_generos|7day|150", "sopa_generos|1month|150", "sopa_generos|3month|150",
          "sopa_generos|6month|150", "sopa_generos|12month|150", "sopa_generos|overall|150"}},
        {"horarios|overall|1", {"horarios|overall|1"}},
    };
    // The null check is an ASSERT because the line after it dereferences the pointer; an EXPECT
    // would report the failure and then go on into it.
    for (const auto& c : casos) {
        const Celda* celda_ = celda(c.clave);
        ASSERT_NE(celda_, nullptr) << c.clave;
        EXPECT_EQ(celda_->hojas, c.hojas) << c.clave;
    }
    // A collage block: counts outer, periods inner.
    const auto& bloque = celda("blq:bandas")->hojas;
    // Five counts times six periods make 30. With periods innermost, index 6 is the first period
    // of the second count, hence 7day with 4. The size is asserted first so that the indexing
    // below stays in range.
    ASSERT_EQ(bloque.size(), 30u);
    EXPECT_EQ(bloque[0], "bandas|7day|1");
    EXPECT_EQ(bloque[6], "bandas|7day|4");
    EXPECT_EQ(celda("blq:tema")->hojas.size(), 6u);
}

// For artists and the two sopa blocks, Spotify leaves 1month, 6month and overall. A header is grey
// only when none of its leaves can be given: col:bandas:3month has none, while fil:bandas:32 still
// has three and stays clickable.
TEST(Rejilla, SpotifyGreysWhatItCannotGive) {
    const Config s = spotify();
    const struct {
        const char* clave;
        Marca esperada;
    } casos[] = {
        {"blq:discos", Marca::no_disponible},
        {"discos|overall|1", Marca::no_disponible},
        {"blq:tema", Marca::no_disponible},
        {"artista_nuevo|overall|1", Marca::no_disponible},
        {"disco_nuevo|overall|1", Marca::no_disponible},
        {"horarios|overall|1", Marca::no_disponible},
        {"bandas|7day|4", Marca::no_disponible},
        {"bandas|3month|4", Marca::no_disponible},
        {"bandas|12month|4", Marca::no_disponible},
        {"sopa_bandas|7day|150", Marca::no_disponible},
        {"sopa_generos|12month|150", Marca::no_disponible},
        {"col:bandas:3month", Marca::no_disponible},
        {"bandas|1month|4", Marca::vacia},
        {"sopa_generos|6month|150", Marca::vacia},
        {"col:bandas:overall", Marca::vacia},
        {"fil:bandas:32", Marca::vacia},
    };
    // The selection passed is empty, so a cell can only come out as empty or unavailable here; the
    // ticked and partial marks are tested with the clicks.
    for (const auto& c : casos) EXPECT_EQ(marca(s, *celda(c.clave), {}), c.esperada) << c.clave;
    // Artists give 5 counts x 3 periods = 15, and each of the two sopa blocks gives its 3 periods:
    // 21 in all.
    EXPECT_EQ(todas_disponibles(s).size(), 15u + 3u + 3u);
    EXPECT_EQ(todas_disponibles(lastfm()).size(), 81u);
}

// A header has no state of its own: its mark is worked out from the selection each time, so
// clicking one cell also changes what the block, column and row around it show.
TEST(Rejilla, ClicksOnHeadersSelectAllOrClearAll) {
    const Config c = lastfm();
    Seleccion sel;
    const Celda& columna = *celda("col:discos:7day");
    // None selected -> all five; all selected -> none; some -> all five.
    EXPECT_TRUE(alternar(c, columna, sel));
    EXPECT_EQ(sel.size(), 5u);
    EXPECT_EQ(marca(c, columna, sel), Marca::marcada);
    // The five leaves of one column are only part of the block, so the same selection reads as
    // ticked on the column and partial on the block.
    EXPECT_EQ(marca(c, *celda("blq:discos"), sel), Marca::parcial);
    alternar(c, columna, sel);
    EXPECT_TRUE(sel.empty());
    // Two of the five leaves, set directly. The click has to complete the column and not clear it:
    // a header clears only when everything it can give is already selected.
    sel = {"discos|7day|8", "discos|7day|32"};
    EXPECT_EQ(marca(c, columna, sel), Marca::parcial);
    alternar(c, columna, sel);
    EXPECT_EQ(sel.size(), 5u);
    // A row header and a leaf.
    alternar(c, *celda("fil:bandas:16"), sel);
    // The five album leaves are still selected at this point, so the artist keys are counted by
    // prefix instead of by the size of the whole selection.
    EXPECT_EQ(cuantas(sel, "bandas|"), 6u);
    // This leaf belongs to the row just selected, so the click removes that one key and leaves the
    // other five: 6 becomes 5.
    alternar(c, *celda("bandas|overall|16"), sel);
    EXPECT_EQ(cuantas(sel, "bandas|"), 5u);
}

// Ticked means that every available leaf is selected, not every leaf: 15 of the block's 30 are
// enough. If grey leaves counted, the block would stay partial for ever and a second click could
// not clear it.
TEST(Rejilla, WithSpotifyTheArtistBlockTogglesOnlyItsFifteenAvailableLeaves) {
    const Config s = spotify();
    Seleccion sel;
    const Celda& bloque = *celda("blq:bandas");
    alternar(s, bloque, sel);
    EXPECT_EQ(sel.size(), 15u);
    for (const auto& k : sel) EXPECT_TRUE(k.find("|7day|") == std::string::npos) << k;
    EXPECT_EQ(marca(s, bloque, sel), Marca::marcada);
    alternar(s, bloque, sel);
    EXPECT_TRUE(sel.empty());
    // Grey cells ignore clicks.
    EXPECT_FALSE(alternar(s, *celda("blq:discos"), sel));
    // The return value tells the caller whether the click changed anything; for a grey header or a
    // grey leaf it is false and the selection stays untouched.
    EXPECT_FALSE(alternar(s, *celda("bandas|7day|1"), sel));
    EXPECT_TRUE(sel.empty());
}

// The list mixes a count that has no cell (5), a word that is no key, a count the tema block lacks
// and a number in place of a string. Each is skipped without an error and the valid keys around it
// survive.
TEST(Rejilla, AtBuildKeysWithoutACellOrNotPermittedAreDropped) {
    Config c = lastfm();
    c["incluidos"] = {"bandas|7day|4",           "bandas|7day|5",   "curados", "tema|overall|3", 7,
                      "sopa_bandas|overall|150", "discos|overall|1"};
    EXPECT_EQ(seleccion_de(c),
              (Seleccion{"bandas|7day|4", "discos|overall|1", "sopa_bandas|overall|150"}));
    // The same list under Spotify: the album leaf goes, and so does the artist leaf because of its
    // 7day period, leaving one key.
    c["servicio"] = "spotify";
    EXPECT_EQ(seleccion_de(c), (Seleccion{"sopa_bandas|overall|150"}));
    // The cell preview item: the first available leaf in the cell's order.
    EXPECT_EQ(para_previa(lastfm(), *celda("col:discos:12month")), "discos|12month|1");
    // The block's first leaf is bandas|7day|1, which Spotify cannot give, so the next one in the
    // cell's order is taken. A cell with no available leaf gives an empty string, as the last
    // check shows.
    EXPECT_EQ(para_previa(spotify(), *celda("blq:bandas")), "bandas|1month|1");
    EXPECT_EQ(para_previa(spotify(), *celda("fil:bandas:8")), "bandas|1month|8");
    EXPECT_EQ(para_previa(spotify(), *celda("blq:discos")), "");
}

// A fixture called plain Ajustes would hide the settings struct of that name, which the tests
// below use for their variables.
class Ajustes_ : public prueba::ConDatos {};

TEST_F(Ajustes_, CurrentSettingsKeepUnknownKeysAndDropObsoleteOnes) {
    Config cfg = Config::parse(R"({"zeta": 1, "usuario": "ana", "periodo": "7day",
        "cantidad": 4, "horas_actualizacion": 6, "modo": "rotacion", "donaciones": {"a": "b"},
        "minutos_rotacion": 30, "incluidos": ["tema|overall|1", "bandas|7day|1"]})");
    Ajustes a = leer_ajustes(cfg);
    // The mode "rotacion" in the file is read as the flag interrumpir being false, and it is
    // written back as the same word further down.
    EXPECT_FALSE(a.interrumpir);
    EXPECT_EQ(a.minutos, 30);
    a.area = {0.1, 0.2, 0.123456, 0.9};
    // The record is built on top of the one that was read: the window's own values replace theirs,
    // obsolete keys go, and anything unknown is carried over.
    const Config r = config_actual(cfg, a, "todos");
    EXPECT_FALSE(r.contains("periodo"));
    EXPECT_FALSE(r.contains("cantidad"));
    EXPECT_FALSE(r.contains("horas_actualizacion"));
    // Unknown keys stay in their place, before the window's own.
    auto it = r.begin();
    // This holds only if the record keeps insertion order; sorted by name, "zeta" would not come
    // first.
    EXPECT_EQ(it.key(), "zeta");
    EXPECT_EQ(r["donaciones"], cfg["donaciones"]);
    EXPECT_EQ(r["modo"], "rotacion");
    // Area values are rounded to four decimals on writing: 0.123456 becomes 0.1235.
    EXPECT_EQ(r["area"][2].get<double>(), 0.1235);
    // The file listed these two the other way round. The list is written from the selection, in
    // its order, not copied from the old file.
    EXPECT_EQ(r["incluidos"], Config::parse(R"(["bandas|7day|1", "tema|overall|1"])"));
}

// Only a key of the user's own reaches config.json: the built-in key or the placeholder written
// there would win over a real key built in later.
TEST_F(Ajustes_, OnlyTheUsersOwnKeyIsWritten) {
    const struct {
        Config clave;
        bool escrita;
    } casos[] = {
        {claves::LASTFM, false},
        {claves::LASTFM_DE_EJEMPLO, false},
        {"", false},
        {"a3f0c2d4e5b6978812345678abcdef01", true},
        {"no parece una clave", true},  // the user's own text stays: the window did not write it
    };
    for (const auto& c : casos) {
        const Config r = para_escribir(Config{{"usuario", "ana"}, {"api_key", c.clave}});
        EXPECT_EQ(r.contains("api_key"), c.escrita) << c.clave;
        // The guard is needed because r is const: reading a missing key through a const JSON
        // object is undefined, and the EXPECT above does not stop the test when the key is absent.
        if (c.escrita) {
            EXPECT_EQ(r["api_key"], c.clave);
        }
        EXPECT_EQ(r["usuario"], "ana");
    }
}

// Each value is replaced on its own, so one bad key does not cost the user the good ones. One
// wrong number in "area" rejects all four, an empty "color" counts as missing, and an "incluidos"
// that is no list gives an empty selection, not the factory one.
TEST_F(Ajustes_, WrongTypesGiveTheDefaultsOfThoseKeysOnly) {
    const Config cfg = Config::parse(R"({"modo": 3, "minutos_rotacion": "diez",
        "mostrar_titulo": "si", "por_monitor": null, "fuentes": 7, "color": "",
        "area": [0.5, 0.5, 0.2, "x"], "idioma": ["ja"], "incluidos": "bandas|7day|1",
        "interrumpir_en": {"a": 1}, "usuario": "ana"})");
    const Ajustes a = leer_ajustes(cfg);
    EXPECT_TRUE(a.interrumpir);
    EXPECT_EQ(a.minutos, 10);
    EXPECT_TRUE(a.mostrar_titulo);
    EXPECT_FALSE(a.por_monitor);
    EXPECT_EQ(a.fuentes, "segoe");
    EXPECT_EQ(a.color, "violeta");
    EXPECT_EQ(a.area, AREA_DE_FABRICA);
    EXPECT_EQ(a.idioma, "es");
    EXPECT_TRUE(a.seleccion.empty());
    EXPECT_EQ(a.interrumpir_en, "todos");
    // Building the record from a file full of wrong types must not throw either, and the valid
    // user name has to come through.
    const Config r = config_actual(cfg, a, "todos");
    EXPECT_EQ(r["usuario"], "ana");
    // Out-of-range minutes are brought into the spin box's range.
    EXPECT_EQ(leer_ajustes(Config{{"minutos_rotacion", 5000}}).minutos, 1440);
    EXPECT_EQ(leer_ajustes(Config{{"minutos_rotacion", 0}}).minutos, 1);
    // Fractions are cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(leer_ajustes(Config{{"minutos_rotacion", 7.9}}).minutos, 7);
}

// Every field is first moved away from its default, so the checks can tell a restored value from
// one that was never touched. Selection, area, fonts and colour go back; minutes, language and the
// interrupt mode stay.
TEST_F(Ajustes_, ResetRestoresFactoryChoicesAndLeavesTheRest) {
    Config cfg = lastfm();
    Ajustes a = leer_ajustes(cfg);
    a.seleccion = {"tema|7day|1"};
    a.area = {0.1, 0.1, 0.3, 0.3};
    a.fuentes = "editorial";
    a.color = "rojo";
    a.minutos = 99;
    a.idioma = "ja";
    a.interrumpir = false;
    restablecer(cfg, a);
    EXPECT_EQ(a.seleccion.size(), 57u);
    EXPECT_EQ(a.area, AREA_DE_FABRICA);
    EXPECT_EQ(a.fuentes, "segoe");
    EXPECT_EQ(a.color, "violeta");
    EXPECT_EQ(a.minutos, 99);
    EXPECT_EQ(a.idioma, "ja");
    EXPECT_FALSE(a.interrumpir);
    // With Spotify only the part of the factory list it can give.
    restablecer(spotify(), a);
    for (const auto& k : a.seleccion) EXPECT_TRUE(datos::permitido(spotify(), k)) << k;
    // Without this check the loop above would also pass on an empty selection.
    EXPECT_FALSE(a.seleccion.empty());
}

TEST_F(Ajustes_, MonitorChoice) {
    const auto opciones = opciones_monitor(3, "en");
    ASSERT_EQ(opciones.size(), 4u);
    EXPECT_EQ(opciones[0].second, "todos");
    EXPECT_EQ(opciones[2].second, "1");
    EXPECT_EQ(eleccion_inicial(opciones, "2"), 3);
    EXPECT_EQ(eleccion_inicial(opciones, "7"), 0);
    const struct {
        int monitores;
        bool lista;
        std::string texto;
        std::string esperado;
    } casos[] = {
        {1, false, "", "todos"},  // one monitor: no list, "todos"
        {0, false, "", "todos"},  // asking failed
        {3, true, opciones[2].second, "1"},
        {3, true, "todos", "todos"},
        {3, true, "8", "todos"},                  // a value that names no monitor
        {3, false, opciones[2].second, "todos"},  // list not built
    };
    for (const auto& c : casos)
        EXPECT_EQ(donde_interrumpe(c.monitores, c.lista, c.texto), c.esperado)
            << c.monitores << " " << c.texto;
    // A monitor stored as a number is read as the same text the options use.
    EXPECT_EQ(interrumpir_en_de(Config{{"interrumpir_en", 1}}), "1");
}

// ---- Area editor ----

constexpr double kW = ANCHO_PREVIA, kH = ALTO_PREVIA;

// An area is left, top, right, bottom as fractions of the canvas. The tolerance is there because
// the tests multiply by the canvas size and the editor divides again, which need not give back the
// exact number.
void esperar_area(const Area& a, const Area& b) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "value " << i;
}

TEST(EditorArea, PressesGrabTheNearestHandleTheAreaOrNothing) {
    EditorArea e;  // factory area
    const auto& a = e.area();
    // Handles are named by their side or corner: "no" is the top-left corner, not a refusal, "se"
    // the bottom-right, and "mover" means the inside of the area was taken.
    const struct {
        double x, y;
        std::optional<std::string_view> agarre;
    } casos[] = {
        {a[2] * kW + 3, a[3] * kH + 3, "se"},
        {a[0] * kW, a[1] * kH - 11, "no"},
        {(a[0] + a[2]) / 2 * kW, a[1] * kH + 2, "n"},
        {a[2] * kW + 8, (a[1] + a[3]) / 2 * kH + 8, "e"},           // 11.3 px away
        {a[2] * kW + 9, (a[1] + a[3]) / 2 * kH + 9, std::nullopt},  // 12.7 px, outside the area
        {(a[0] + a[2]) / 2 * kW, (a[1] + a[3]) / 2 * kH, "mover"},
        {2, 2, std::nullopt},
    };
    for (const auto& c : casos) {
        // Each press replaces the previous grip, so no release is needed between cases; a press
        // that hits nothing clears it.
        e.tomar(c.x, c.y);
        EXPECT_EQ(e.agarre(), c.agarre) << c.x << "," << c.y;
    }
    // Nothing grabbed: motion with the button held changes nothing.
    e.tomar(2, 2);
    EXPECT_FALSE(e.arrastrar(200, 200));
    esperar_area(e.area(), AREA_DE_FABRICA);
}

TEST(EditorArea, ResizingKeepsTheShapeTheMinimumAndTheCanvas) {
    const Area f = AREA_DE_FABRICA;
    {  // bottom-right upward past the top edge: 0.12 high and 0.12 wide
        EditorArea e;
        e.tomar(f[2] * kW, f[3] * kH);
        // The pointer ends above the area's top edge, which would turn the height negative. The
        // height stops at 0.12 instead, the width follows it, and the top-left corner does not
        // move.
        e.arrastrar(f[2] * kW, 0);
        esperar_area(e.area(), {f[0], f[1], f[0] + 0.12, f[1] + 0.12});
    }
    {  // right-middle to the right: wider, the bottom follows until the canvas stops it
        EditorArea e({0.2, 0.3, 0.6, 0.7});
        e.tomar(0.6 * kW, 0.5 * kH);
        ASSERT_EQ(e.agarre(), "e");
        // For a side handle only the pointer's movement across that side counts. The height of 100
        // differs from where the press was made and has no effect; the bottom moves because the
        // width grew from 0.4 to 0.6.
        e.arrastrar(0.8 * kW, 100);
        esperar_area(e.area(), {0.2, 0.3, 0.8, 0.9});
        // The width is now 0.75, which would put the bottom at 1.05. It stops at 1.0 while the
        // width goes on growing, so at the border the canvas limit wins over the shape.
        e.arrastrar(0.95 * kW, 100);
        esperar_area(e.area(), {0.2, 0.3, 0.95, 1.0});
        e.arrastrar(1.2 * kW, 100);  // a pointer beyond the canvas counts as its border
        esperar_area(e.area(), {0.2, 0.3, 1.0, 1.0});
    }
    {  // top-middle upward: top and right move together, left stays
        EditorArea e({0.2, 0.4, 0.6, 0.8});
        e.tomar(0.4 * kW, 0.4 * kH);
        EXPECT_EQ(e.agarre(), "n");
        // Up by 0.1: the height goes from 0.4 to 0.5 and the width with it, so the right edge
        // moves from 0.6 to 0.7.
        e.arrastrar(0.4 * kW, 0.3 * kH);
        esperar_area(e.area(), {0.2, 0.3, 0.7, 0.8});
    }
    {  // top-left keeps the right edge
        EditorArea e({0.2, 0.4, 0.6, 0.8});
        e.tomar(0.2 * kW, 0.4 * kH);
        e.arrastrar(0.0, 0.2 * kH);
        esperar_area(e.area(), {0.0, 0.2, 0.6, 0.8});
    }
    {  // left-middle to the right past the right edge: the minimum, shape from the width
        EditorArea e({0.2, 0.2, 0.6, 0.6});
        e.tomar(0.2 * kW, 0.4 * kH);
        // The right edge is the fixed one, so the minimum width puts the left at 0.6 - 0.12 =
        // 0.48. The top stays and the bottom comes up to 0.32.
        e.arrastrar(0.9 * kW, 0.4 * kH);
        esperar_area(e.area(), {0.48, 0.2, 0.6, 0.32});
    }
}

TEST(EditorArea, MovingStopsAtTheBorderAndResumesAtOnce) {
    EditorArea e({0.2, 0.2, 0.6, 0.6});
    e.tomar(0.4 * kW, 0.4 * kH);
    ASSERT_EQ(e.agarre(), "mover");
    e.arrastrar(0.5 * kW, 0.4 * kH);
    esperar_area(e.area(), {0.3, 0.2, 0.7, 0.6});
    e.arrastrar(1.0 * kW, 0.4 * kH);  // wants +0.5: stops at the right border, size kept
    esperar_area(e.area(), {0.6, 0.2, 1.0, 0.6});
    // Motion is measured from the previous pointer position, not from the press: 0.6 - 0.05 =
    // 0.55. Measured from the press it would still want +0.55 and remain stuck at the border.
    e.arrastrar(0.95 * kW, 0.4 * kH);  // back by 0.05: moves back at once
    esperar_area(e.area(), {0.55, 0.2, 0.95, 0.6});
    e.soltar();
    EXPECT_FALSE(e.agarre());
    EXPECT_FALSE(e.arrastrar(0, 0));
}

// ---- Pictures ----

TEST(Dibujos, ShortenToFitCutsAtTheLastCharacterThatFitsWithoutTrailingSpaces) {
    const auto& juego = *generar_fondos::buscar_juego(generar_fondos::JUEGOS(), "segoe");
    const imagen::Fuente f = generar_fondos::cargar_fuente(juego.nombre, 30);
    // The arguments after the font are the width limit in pixels and the extra space between
    // characters. Text that already fits comes back without dots.
    EXPECT_EQ(acortar("ABBA", f, 320, 3), "ABBA");
    EXPECT_EQ(acortar("", f, 320, 3), "");
    const std::string largo = "THE SMASHING PUMPKINS AND FRIENDS";
    const std::string r = acortar(largo, f, 320, 3);
    // At least one character must stand before the dots; the substr calls and cuerpo.back() below
    // depend on it.
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r.substr(r.size() - 3), "...");
    const std::string cuerpo = r.substr(0, r.size() - 3);
    EXPECT_EQ(largo.rfind(cuerpo, 0), 0u) << r;
    EXPECT_NE(cuerpo.back(), ' ');
    // Measures the text independently of acortar: the sum of the advances plus 3 px for each gap,
    // so four characters add 9 px.
    const auto ancho = [&](const std::string& s) {
        double w = 0;
        int n = 0;
        for (const auto& c : generar_fondos::caracteres(s)) w += f.avance(c), ++n;
        return w + 3.0 * (n - 1);
    };
    EXPECT_LE(ancho(r), 320);
    // One more character of the original would not fit (after the spaces are put back).
    std::string mas = largo.substr(0, cuerpo.size() + 1);
    while (mas.size() < largo.size() && mas.back() == ' ') mas = largo.substr(0, mas.size() + 1);
    // The extension has to end in a visible character. If the cut fell after "THE SMASHING",
    // adding only the space would prove nothing, since trailing spaces are dropped anyway; "THE
    // SMASHING P" is the text that must be too wide.
    EXPECT_GT(ancho(mas + "..."), 320) << mas;
    // Nothing fits: only the dots.
    EXPECT_EQ(acortar("WWWW", f, 1, 0), "...");
}

TEST(Dibujos, CheckImagesAndSamples) {
    const imagen::Imagen vacia = casilla(Marca::vacia), gris = casilla(Marca::no_disponible),
                         marcada = casilla(Marca::marcada);
    EXPECT_EQ(vacia.ancho, LADO_CASILLA);
    EXPECT_EQ(vacia.modo, imagen::Modo::RGBA);
    // Centre: white when empty, grey when unavailable, white ink on dark when ticked/partial.
    const imagen::Imagen parcial = casilla(Marca::parcial);
    EXPECT_EQ(vacia.en(6, 6)[0], 255);
    EXPECT_EQ(gris.en(6, 6)[0], 0xf0);
    EXPECT_LT(parcial.en(2, 6)[0], 0x90);
    EXPECT_GT(parcial.en(6, 6)[0], 0xe0);
    // This form of std::equal reads as many bytes from the second image as the first one has, so
    // both must have the same size.
    EXPECT_FALSE(std::equal(marcada.px.begin(), marcada.px.end(), parcial.px.begin()));

    const imagen::Imagen m = muestra("titular", "Björk", "Homogenic");
    EXPECT_EQ(m.ancho, ANCHO_MUESTRA);
    EXPECT_EQ(m.alto, ALTO_MUESTRA);
    // Counts the bright pixels, each comparison adding 0 or 1. It shows that text was drawn
    // without fixing the exact shape of the letters.
    int claros = 0;
    for (int y = 0; y < m.alto; ++y)
        for (int x = 0; x < m.ancho; ++x) claros += m.en(x, y)[0] > 120;
    EXPECT_GT(claros, 30);
    // An unknown set name draws with the default set.
    const imagen::Imagen d = muestra("nada", "Björk", "Homogenic"),
                         s = muestra("segoe", "Björk", "Homogenic");
    EXPECT_TRUE(std::equal(d.px.begin(), d.px.end(), s.px.begin()));

    // The preview: a wallpaper fills the canvas, a small image is not enlarged.
    EXPECT_EQ(para_previa(imagen::nueva(2560, 1600, imagen::Modo::RGB), 392, 245).ancho, 392);
    // 392/2560 and 245/1600 are the same factor, so this size fills both sides exactly. In the
    // tall image below, the height is the tighter limit.
    EXPECT_EQ(para_previa(imagen::nueva(2560, 1600, imagen::Modo::RGB), 392, 245).alto, 245);
    EXPECT_EQ(para_previa(imagen::nueva(100, 50, imagen::Modo::RGB), 392, 245).ancho, 100);
    EXPECT_EQ(para_previa(imagen::nueva(1000, 2000, imagen::Modo::RGB), 392, 245).alto, 245);
}

// ---- Queue and jobs ----

TEST(Cola, HandlersRunOldestFirstAndAFailureDoesNotStopTheOthers) {
    ColaResultados cola;
    std::vector<int> orden;
    cola.poner([&] { orden.push_back(1); });
    // The exception is caught around this one handler and its message goes to the callback given
    // to bombear, so the third handler still runs.
    cola.poner([] { throw std::runtime_error("mal"); });
    cola.poner([&] { orden.push_back(3); });
    std::vector<std::string> fallos;
    bombear(cola, [&](const std::string& t) { fallos.push_back(t); });
    EXPECT_EQ(orden, (std::vector<int>{1, 3}));
    EXPECT_EQ(fallos, (std::vector<std::string>{"mal"}));
    // The failed handler is gone from the queue as well; it is not kept for another try.
    EXPECT_TRUE(cola.tomar_todo().empty());
}

TEST(Cola, OneJobAtATimeAndFailuresComeBackThroughTheQueue) {
    auto cola = std::make_shared<ColaResultados>();
    std::vector<std::function<void()>> hilos;  // started by hand, in the test's own time
    Trabajos t(cola, [&](std::function<void()> f) { hilos.push_back(std::move(f)); });
    int resultado = 0;
    std::string fallo;
    // A job has two halves: the outer function does the work on the thread and returns the handler
    // to run later on the window's side. The handler refers to the test's own variable, so it
    // stays valid after the outer function has returned.
    EXPECT_TRUE(t.iniciar([&] { return std::function<void()>([&] { resultado = 7; }); },
                          [&](const std::string& s) { fallo = s; }));
    EXPECT_TRUE(t.ocupado());
    // While a job is held, a new one is refused and not queued: no second thread function is
    // handed over, as the count below confirms.
    EXPECT_FALSE(t.iniciar([&] { return std::function<void()>([] {}); }, {}));
    EXPECT_EQ(hilos.size(), 1u);
    hilos[0]();
    EXPECT_EQ(resultado, 0);  // only the window's thread runs handlers
    bombear(*cola, {});
    EXPECT_EQ(resultado, 7);
    // Frees the place so that the next iniciar is accepted.
    t.liberar();
    // This job throws before it can return a handler. The exception is caught on the thread and
    // the failure callback is queued in the handler's place, so it too runs only when the queue is
    // pumped.
    EXPECT_TRUE(t.iniciar([]() -> std::function<void()> { throw std::runtime_error("api_key=1"); },
                          [&](const std::string& s) { fallo = s; }));
    hilos[1]();
    bombear(*cola, {});
    // The message arrives word for word, so whoever shows it to the user has to take out any key
    // first.
    EXPECT_EQ(fallo, "api_key=1");
}

}  // namespace
