// The rotation: when it is due, which items it tries, what it sets and what it records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "engine/now_playing.hpp"
#include "foundation/rutas.hpp"
#include "motor_prueba.hpp"

namespace {

namespace fs = std::filesystem;
using now_playing::leer_estado;
using now_playing::rotar;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks rotar from its decision to its traces. A test says which items render (con_datos) and how
// the desktop behaves (escritorio), calls rotar with a Config from cfg, and compares the items
// tried (generados, failed ones included), the wallpapers set, the log and the saved state. That
// state feeds the next call: `ultima_rotacion` decides whether a rotation is due, so tests that
// rotate repeatedly either move the clock by the interval or remove the state file.
class Rotacion : public prueba::ConMotor {
  protected:
    // The monitor kept for the playing track is not read from this Config here: tests pass it as
    // the third argument of rotar.
    Config cfg(const std::vector<std::string>& incluidos, bool por_monitor = false) {
        return {{"modo", "rotacion"},
                {"minutos_rotacion", 10},
                {"incluidos", incluidos},
                {"por_monitor", por_monitor},
                {"interrumpir_en", "todos"}};
    }
    // Every item of `lista` renders to a file named after it.
    void con_datos(const std::vector<std::string>& lista) {
        for (const auto& item : lista) {
            std::string nombre = item;
            // The log shows the file name, so "discos|7day|1" is expected there as
            // "discos_7day_1.jpg". An item left out of `lista` has no answer prepared and counts
            // as one without data.
            for (char& c : nombre) c = c == '|' ? '_' : c;
            respuestas[item].ruta = fondo(nombre + ".jpg");
        }
    }
};

TEST_F(Rotacion, RotatesOnlyOnceTheIntervalSinceTheLastRotationHasPassed) {
    struct Caso {
        std::optional<double> hace;  // seconds since ultima_rotacion; nothing: key absent
        bool cambia;
    };
    // Ten minutes are 600 seconds and the limit is inclusive: 599.5 is too early, 600 rotates.
    // Without the key there is nothing to wait for.
    for (const Caso& c : {Caso{599.5, false}, Caso{600, true}, Caso{0, false}, Caso{{}, true}}) {
        SCOPED_TRACE(c.hace ? std::to_string(*c.hace) : "sin ultima_rotacion");
        fs::remove(rutas::ESTADO());
        fs::remove(rutas::LOG());
        generados.clear();
        if (c.hace) now_playing::guardar_estado({{"ultima_rotacion", reloj->t() - *c.hace}});
        con_datos({"discos|7day|1"});

        rotar(cfg({"discos|7day|1"}));

        EXPECT_EQ(!generados.empty(), c.cambia);
        if (c.cambia) {
            EXPECT_EQ(leer_estado()["ultima_rotacion"], reloj->t());
        } else {
            // A pass that finds nothing due is silent, otherwise the log would gain an entry at
            // every pass.
            EXPECT_THAT(log(), IsEmpty());
        }
    }
}

TEST_F(Rotacion, RecordsTheFirstItemAndPathOnlyAfterTheWallpaperIsSet) {
    con_datos({"tema|7day|1"});
    // Neither key is `ultima_rotacion`, so the rotation is due at once although a state exists.
    now_playing::guardar_estado({{"ultima_clave", "x"}, {"otra", 5}});

    rotar(cfg({"tema|7day|1"}));

    const auto estado = leer_estado();
    EXPECT_EQ(estado["ultima_clave"], "tema|7day|1");
    EXPECT_EQ(estado["ultima_ruta"], respuestas["tema|7day|1"].ruta->string());
    EXPECT_EQ(estado["modo"], "rotacion");
    EXPECT_EQ(estado["ultimo_cambio"], reloj->t());
    EXPECT_EQ(estado["otra"], 5);  // merged, not replaced
    EXPECT_EQ(escritorio.fondo_entero, *respuestas["tema|7day|1"].ruta);
    EXPECT_THAT(log(), ElementsAre("rotacion -> tema_7day_1.jpg"));
}

TEST_F(Rotacion, AFailedWholeDesktopSetLeavesTheStateAsItWas) {
    con_datos({"tema|7day|1"});
    escritorio.falla_fondo = true;

    // The failure leaves rotar as an exception before anything is saved. With no rotation time on
    // disk, the next pass finds the change still due.
    EXPECT_THROW(rotar(cfg({"tema|7day|1"})), std::runtime_error);

    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

TEST_F(Rotacion, ASingleItemIsChosenAgainAlthoughItWasTheLastOne) {
    con_datos({"tema|overall|1"});
    // Dropping the last item from the candidates would leave none here, so the rule against
    // repeating yields when the list has a single item.
    now_playing::guardar_estado({{"ultima_clave", "tema|overall|1"}});

    rotar(cfg({"tema|overall|1"}));

    EXPECT_THAT(generados, ElementsAre("tema|overall|1"));
    EXPECT_EQ(leer_estado()["ultima_clave"], "tema|overall|1");
}

TEST_F(Rotacion, NeverChoosesTheLastItemWhenAnotherExists) {
    const auto lista = items(3);
    con_datos(lista);
    std::set<std::string> vistos;
    for (int i = 0; i < 30; ++i) {
        // Empty on the first round, when no state exists, so any item satisfies the comparison
        // below.
        const auto antes = leer_estado().value("ultima_clave", std::string());
        generados.clear();
        rotar(cfg(lista));
        ASSERT_EQ(generados.size(), 1u);
        EXPECT_NE(generados[0], antes);
        vistos.insert(generados[0]);
        // Exactly the interval of cfg, which makes the next round due; with less, generados would
        // stay empty and the size check would fail.
        reloj->avanzar(600);
    }
    // Missing one item would need the other two to alternate for all 30 rounds. With both
    // candidates equally likely, that is 28 free choices falling the same way, about 1 in 268
    // million.
    EXPECT_EQ(vistos.size(), 3u);  // the shuffle reaches every other item
}

TEST_F(Rotacion, GivesUpAfterTwelveTriesAndTriesAgainAtTheNextPass) {
    // More items than the limit of tries, so the count of 12 comes from the limit and not from the
    // list running out.
    const auto lista = items(20);  // none has data

    rotar(cfg(lista));

    EXPECT_EQ(generados.size(), 12u);
    auto mensajes = log();
    ASSERT_EQ(mensajes.size(), 13u);
    for (int i = 0; i < 12; ++i) {
        // Entries follow the order of the tries, which the shuffle makes different from the order
        // of `lista`.
        EXPECT_EQ(mensajes[i], generados[i] + " no tiene datos suficientes, sigo con otro.");
    }
    EXPECT_EQ(mensajes[12], "no consegui ningun fondo para la rotacion");
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
    EXPECT_TRUE(escritorio.llamadas.empty());

    generados.clear();
    // The failed round saved no rotation time, so waiting for the interval does not apply.
    rotar(cfg(lista));  // no time has passed, and still it tries
    EXPECT_EQ(generados.size(), 12u);
}

TEST_F(Rotacion, AnItemThatFailsIsLoggedAndTheNextOneTried) {
    respuestas["discos|7day|0"].error = "sin red";
    con_datos({"discos|7day|1"});
    now_playing::guardar_estado({{"ultima_clave", "bandas|7day|2"}});

    for (int i = 0; i < 10 && generados.size() < 2; ++i) {  // until the failing one comes first
        generados.clear();
        // Each round starts without state: a success would otherwise make the next rotation not
        // due and mark its item as the one to avoid. Two entries in generados mean that the
        // failing item came first and the other was tried after it.
        fs::remove(rutas::ESTADO());
        fs::remove(rutas::LOG());
        rotar(cfg({"discos|7day|0", "discos|7day|1"}));
    }
    ASSERT_THAT(generados, ElementsAre("discos|7day|0", "discos|7day|1"));
    EXPECT_THAT(log(), ElementsAre("no pude armar discos|7day|0 (sin red), sigo con otro.",
                                   "rotacion -> discos_7day_1.jpg"));
    EXPECT_EQ(leer_estado()["ultima_clave"], "discos|7day|1");
}

TEST_F(Rotacion, OneWallpaperPerMonitorWithThreeMonitors) {
    escritorio.monitores = 3;
    const auto lista = items(6);
    con_datos(lista);

    rotar(cfg(lista, /*por_monitor=*/true));

    ASSERT_EQ(generados.size(), 3u);
    EXPECT_EQ(std::set<std::string>(generados.begin(), generados.end()).size(), 3u);
    ASSERT_EQ(escritorio.fondos.size(), 3u);
    // Monitors are filled in the order of generation: the first item rendered goes to position 0,
    // and it is also the one recorded in the state.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(escritorio.fondos[i], *respuestas[generados[i]].ruta);
    const auto estado = leer_estado();
    EXPECT_EQ(estado["ultima_clave"], generados[0]);
    EXPECT_EQ(estado["ultima_ruta"], respuestas[generados[0]].ruta->string());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0], "rotacion -> " + escritorio.fondos[0].filename().string() + ", " +
                            escritorio.fondos[1].filename().string() + ", " +
                            escritorio.fondos[2].filename().string());
}

TEST_F(Rotacion, AThirdMonitorRepeatsTheFirstWallpaperWhenOnlyTwoItemsHaveData) {
    escritorio.monitores = 3;
    con_datos({"discos|7day|0", "discos|7day|1"});

    rotar(cfg(items(3), /*por_monitor=*/true));  // discos|7day|2 has no data

    ASSERT_EQ(escritorio.fondos.size(), 3u);
    EXPECT_FALSE(escritorio.fondos[0].empty());
    EXPECT_NE(escritorio.fondos[0], escritorio.fondos[1]);
    // Two wallpapers for three monitors: the list starts over, so position 2 takes wallpaper 0.
    // The item without data is skipped and leaves no gap.
    EXPECT_EQ(escritorio.fondos[2], escritorio.fondos[0]);
}

TEST_F(Rotacion, AFailedMonitorCountCountsAsOneMonitor) {
    escritorio.monitores = 3;
    escritorio.falla_crear = true;
    const auto lista = items(4);
    con_datos(lista);

    rotar(cfg(lista, /*por_monitor=*/true));

    // Without a count, the request for one wallpaper per monitor becomes a single render set on
    // the whole desktop, although three monitors exist.
    EXPECT_EQ(generados.size(), 1u);
    EXPECT_EQ(escritorio.fondo_entero, *respuestas[generados[0]].ruta);
}

TEST_F(Rotacion, LeavesTheReservedMonitorUntouched) {
    escritorio.monitores = 3;
    const auto lista = items(4);
    con_datos(lista);

    rotar(cfg(lista, /*por_monitor=*/true), false, "1");

    ASSERT_EQ(escritorio.fondos.size(), 3u);
    EXPECT_FALSE(escritorio.fondos[0].empty());
    EXPECT_TRUE(escritorio.fondos[1].empty());
    EXPECT_FALSE(escritorio.fondos[2].empty());
    // The setter for the whole desktop would also cover the reserved monitor, so it must not be
    // used, not even as a first step.
    EXPECT_TRUE(escritorio.llamadas_de("poner_fondo").empty());
}

// The interruption writes its track key into `ultima_clave`; the rotation item set last is still
// avoided at the next rotation, pass after pass.
TEST_F(Rotacion, AfterAnInterruptionTheLastRotationItemIsStillAvoided) {
    escritorio.monitores = 2;
    const auto lista = items(2);
    con_datos(lista);
    std::vector<std::string> puestos;
    for (int pasada = 0; pasada < 8; ++pasada) {
        generados.clear();
        // Position 1 is reserved, which leaves one free monitor and two items. Avoiding the last
        // one then forces a strict alternation, so a single lapse in eight passes shows up as two
        // equal neighbours.
        rotar(cfg(lista, /*por_monitor=*/true), false, "1");
        ASSERT_EQ(generados.size(), 1u) << "one free monitor, one wallpaper";
        puestos.push_back(generados[0]);
        // Plays the part of the interruption by overwriting `ultima_clave`. The saves merge, so
        // whatever else the rotation stored is still there for the next pass.
        now_playing::guardar_estado({{"ultima_clave", "kino|gruppakrovi|zvezda"},
                                     {"ultima_ruta", fondo("ahora.jpg").string()},
                                     {"modo", "ahora"}});
        reloj->avanzar(600);
    }
    for (size_t i = 1; i < puestos.size(); ++i) EXPECT_NE(puestos[i], puestos[i - 1]) << i;
}

// Only what reaches a monitor counts: the reserved monitor wants no wallpaper of its own, a
// reserved position beyond the last monitor is the last one (where the now-playing wallpaper
// goes), and a rotation that changed no monitor is neither logged as done nor recorded.
TEST_F(Rotacion, CountsAndRecordsOnlyTheMonitorsReallySet) {
    struct Caso {
        int monitores;
        // Position reserved for the playing track, as text and counted from 0; nothing means that
        // every monitor is free. A position past the end becomes the last one: "5" with 2 monitors
        // reserves position 1, and "3" with 1 monitor reserves position 0 and leaves none free.
        std::optional<std::string> salvo;
        bool falla_cuenta;
        // Items rendered, which equals the number of free monitors: no render is spent on the
        // reserved one.
        size_t hechos;
        std::vector<bool> cambiados;  // per monitor
        bool registrado;
    };
    const Caso casos[] = {
        {3, "1", false, 2, {true, false, true}, true},
        {2, "5", false, 1, {true, false}, true},  // beyond the list: the last one is reserved
        {3, "7", false, 2, {true, true, false}, true},
        {1, "0", false, 0, {false}, false},  // the only monitor shows what plays
        {1, "3", false, 0, {false}, false},
        {3, std::nullopt, false, 3, {true, true, true}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.monitores) + " monitores, salvo " + c.salvo.value_or("-"));
        fs::remove(rutas::ESTADO());
        fs::remove(rutas::LOG());
        generados.clear();
        escritorio.monitores = c.monitores;
        // Empty paths again on every monitor, so a path found afterwards was set by this case and
        // not by an earlier one.
        escritorio.fondos.assign(static_cast<size_t>(c.monitores), fs::path());
        const auto lista = items(4);
        con_datos(lista);

        rotar(cfg(lista, /*por_monitor=*/true), false, c.salvo);

        EXPECT_EQ(generados.size(), c.hechos);
        ASSERT_EQ(escritorio.fondos.size(), c.cambiados.size());
        for (size_t i = 0; i < c.cambiados.size(); ++i)
            EXPECT_EQ(!escritorio.fondos[i].empty(), c.cambiados[i]) << "monitor " << i;
        EXPECT_EQ(fs::exists(rutas::ESTADO()), c.registrado);
        if (!c.registrado) {
            EXPECT_THAT(log(), IsEmpty());
        }
    }
}

// The count works but no monitor can be listed: nothing was set, so nothing is recorded and
// the next pass tries again.
TEST_F(Rotacion, ARotationThatChangedNoMonitorIsNotRecorded) {
    escritorio.monitores = 2;
    const auto lista = items(3);
    con_datos(lista);
    escritorio.falla_cuenta = true;  // no identifiers listed
    rotar(cfg(lista), false, "todos");
    // Still at the same instant: this second call gets to try because the first recorded nothing.
    // It covers the path with one wallpaper per monitor, the first the path with a shared one.
    rotar(cfg(lista, /*por_monitor=*/true), false, "0");
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
    EXPECT_THAT(log(), Contains("rotacion: no cambio ningun monitor"));
    EXPECT_THAT(log(), ::testing::Not(Contains(::testing::StartsWith("rotacion ->"))));
}

TEST_F(Rotacion, AFailingPerMonitorSetterFallsBackToTheWholeDesktop) {
    escritorio.monitores = 2;
    escritorio.falla_poner_todos = true;
    const auto lista = items(2);
    con_datos(lista);

    rotar(cfg(lista, /*por_monitor=*/true));

    // Both wallpapers were rendered before the setter failed. The fallback reuses the first of
    // them instead of rendering again, and records that one's key.
    ASSERT_EQ(generados.size(), 2u);
    EXPECT_THAT(log(), ElementsAre("no pude repartir por monitor (SetWallpaper fallo "
                                   "(0x80070005)), va uno solo"));
    EXPECT_EQ(escritorio.fondo_entero, *respuestas[generados[0]].ruta);
    EXPECT_EQ(leer_estado()["ultima_clave"], generados[0]);
}

TEST_F(Rotacion, ACorruptStateReadsAsEmptyAndRotatesAtOnce) {
    con_datos({"tema|7day|1"});
    // Text that is not JSON, JSON that is not an object, and an empty file all read as no state.
    // The list and the plain string matter because they parse without error and yet have no keys
    // to look up.
    for (const char* contenido : {"{no es json", "[1, 2]", "\"texto\"", ""}) {
        SCOPED_TRACE(contenido);
        prueba::escribir(rutas::ESTADO(), contenido);
        EXPECT_TRUE(leer_estado().empty());
        generados.clear();

        rotar(cfg({"tema|7day|1"}));

        EXPECT_EQ(generados.size(), 1u);
        EXPECT_EQ(leer_estado()["ultima_clave"], "tema|7day|1");
    }
}

TEST_F(Rotacion, TheDryRunOnlySaysThatAChangeIsDue) {
    const auto lista = items(3);
    con_datos(lista);

    rotar(cfg(lista), /*seco=*/true);

    // The dry run stops after the check of the interval and the count of items. Nothing is
    // rendered or saved, so a real pass right after it would still be due.
    EXPECT_THAT(log(), ElementsAre("rotacion: tocaria cambiar (3 fondos marcados)"));
    EXPECT_THAT(generados, IsEmpty());
    EXPECT_THAT(escritorio.llamadas, IsEmpty());
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
}

TEST_F(Rotacion, WithoutItemsItSaysSo) {
    // An empty list, a null and a list with only an empty text are all the same case: no usable
    // item, reported with one entry and no exception.
    for (Config incluidos : {Config::array(), Config(nullptr), Config::array({""})}) {
        fs::remove(rutas::LOG());
        Config c = cfg({});
        c["incluidos"] = incluidos;
        rotar(c);
        EXPECT_THAT(log(), ElementsAre("no hay ningun fondo marcado para la rotacion"));
    }
}

TEST_F(Rotacion, ItemsAreTheNonEmptyTextsInTheirStoredOrder) {
    // The empty text and the number 3 are dropped without an error and the rest keep their places;
    // the shuffling belongs to rotar, not to this function.
    Config c = {{"incluidos", {"b|7day|1", "", "a|7day|1", 3, "curados"}}};
    EXPECT_THAT(now_playing::items_de_rotacion(c), ElementsAre("b|7day|1", "a|7day|1", "curados"));
    EXPECT_THAT(now_playing::items_de_rotacion(Config::object()), IsEmpty());
    EXPECT_THAT(now_playing::items_de_rotacion({{"incluidos", nullptr}}), IsEmpty());
}

TEST_F(Rotacion, MalformedItemKeysRaise) {
    // In turn: a part missing, a last part that is not a number, a part too many, a lone word
    // other than "curados", and an empty last part.
    for (const char* clave :
         {"discos|7day", "discos|7day|x", "discos|7day|4|2", "discos", "a|b|"}) {
        SCOPED_TRACE(clave);
        EXPECT_THROW(now_playing::ruta_de_item(Config::object(), clave), std::exception);
    }
    // The key is checked before anything is rendered, so a bad one costs no work. The well-formed
    // key below shows that its three parts reach the generator unchanged.
    EXPECT_THAT(generados, IsEmpty());
    now_playing::ruta_de_item(Config::object(), "sopa_bandas|overall|150");
    EXPECT_THAT(generados, ElementsAre("sopa_bandas|overall|150"));
}

TEST_F(Rotacion, TheCuratedItemTakesOnlyDotJpgFilesInAnyCase) {
    struct Caso {
        std::vector<std::string> archivos;
        bool hay;
    };
    // The last extension decides, whatever its case: "Foto.JPG" counts, while "c.jpg.txt" and
    // "a.jpeg" do not. A missing folder gives an empty result like a folder without matches, not
    // an exception.
    const Caso casos[] = {
        {{}, false},  // folder missing
        {{"a.png", "b.PNG"}, false},
        {{"a.jpeg", "b.JPEG", "c.jpg.txt"}, false},
        {{"a.png", "Foto.JPG"}, true},
        {{"x.jpg"}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.archivos));
        // Removes the folder itself, so the case without files runs with no folder at all and no
        // file of an earlier case can be picked.
        fs::remove_all(rutas::CURADOS());
        for (const auto& a : c.archivos) prueba::escribir(rutas::CURADOS() / a, "x");

        const auto ruta = now_playing::ruta_de_item(Config::object(), "curados");

        ASSERT_EQ(ruta.has_value(), c.hay);
        if (ruta) {
            EXPECT_EQ(ruta->parent_path(), rutas::CURADOS());
            EXPECT_THAT(c.archivos, Contains(ruta->filename().string()));
        }
    }
}

TEST_F(Rotacion, ACuratedFolderWithoutJpgFilesIsAnItemWithoutData) {
    prueba::escribir(rutas::CURADOS() / "a.jpeg", "x");

    rotar(cfg({"curados"}));

    // An empty result from ruta_de_item is treated like any item without data. Being the only
    // item, it leads straight to the message that no wallpaper was found.
    EXPECT_THAT(log(), ElementsAre("curados no tiene datos suficientes, sigo con otro.",
                                   "no consegui ningun fondo para la rotacion"));
}

TEST_F(Rotacion, TheCuratedItemPicksEveryFileInTime) {
    for (const char* a : {"1.jpg", "2.jpg", "3.Jpg"}) prueba::escribir(rutas::CURADOS() / a, "x");
    std::set<std::string> vistos;
    // With three files equally likely, the chance that 40 draws miss one of them is below 3 ×
    // (2/3)^40, less than one in three million.
    for (int i = 0; i < 40; ++i) {
        vistos.insert(now_playing::ruta_de_item(Config::object(), "curados")->filename().string());
    }
    EXPECT_EQ(vistos.size(), 3u);
}

}  // namespace
