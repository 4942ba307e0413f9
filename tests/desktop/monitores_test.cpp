// The platform-independent wallpaper operations, driven through the fake desktop.
#include <gtest/gtest.h>

#include "desktop/monitores.hpp"
#include "support/escritorio_falso.hpp"

namespace {

namespace fs = std::filesystem;
using prueba::EscritorioFalso;

// One row of the table below. The row's name becomes the suffix of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct Reparto {
    const char* caso;
    int monitores;
    std::vector<fs::path> rutas;
    std::optional<std::string> salvo;
    // Counts monitors painted, not paths given: three paths over two monitors give 2.
    int esperados;
    std::vector<fs::path> fondos;  // per monitor afterwards; "" = untouched
};

class PonerEnCadaUno : public ::testing::TestWithParam<Reparto> {};

// The function takes no desktop argument, so the fake has to be built before the call. The last
// check holds for every row: whatever was reserved, each desktop object opened is closed again.
TEST_P(PonerEnCadaUno, RoundRobinLeavingTheReservedMonitor) {
    const Reparto& c = GetParam();
    EscritorioFalso escritorio(c.monitores);
    EXPECT_EQ(monitores::poner_en_cada_uno(c.rutas, c.salvo), c.esperados);
    EXPECT_EQ(escritorio.fondos, c.fondos);
    EXPECT_EQ(escritorio.abiertos, escritorio.cerrados);
}

// A path is used up only by a monitor that gets painted. With three monitors, two paths and "1"
// reserved, monitor 0 takes a.jpg, monitor 1 is skipped and monitor 2 takes b.jpg; choosing by
// monitor number would give it path 2 % 2 = 0, a.jpg again. An index outside the range, such as
// "5" of two monitors or "-1", reserves nothing and raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, PonerEnCadaUno,
    ::testing::Values(
        Reparto{
            "una_ruta_tres_monitores", 3, {"a.jpg"}, std::nullopt, 3, {"a.jpg", "a.jpg", "a.jpg"}},
        Reparto{"reserva_el_primero", 2, {"a.jpg"}, "0", 1, {"", "a.jpg"}},
        Reparto{"reserva_fuera_de_rango", 2, {"a.jpg", "b.jpg"}, "5", 2, {"a.jpg", "b.jpg"}},
        Reparto{
            "dos_rutas_reserva_el_medio", 3, {"a.jpg", "b.jpg"}, "1", 2, {"a.jpg", "", "b.jpg"}},
        Reparto{
            "vuelve_a_la_primera", 3, {"a.jpg", "b.jpg"}, "todos", 3, {"a.jpg", "b.jpg", "a.jpg"}},
        Reparto{"mas_rutas_que_monitores",
                2,
                {"a.jpg", "b.jpg", "c.jpg"},
                std::nullopt,
                2,
                {"a.jpg", "b.jpg"}},
        Reparto{"reserva_negativa_no_reserva", 2, {"a.jpg"}, "-1", 2, {"a.jpg", "a.jpg"}},
        Reparto{"texto_vacio_no_reserva", 1, {"a.jpg"}, "", 1, {"a.jpg"}}),
    [](const auto& i) { return std::string(i.param.caso); });

// With nothing to set, the function returns before it asks the platform for anything.
TEST(PonerEnCadaUno, EmptyPathListCreatesNoObject) {
    EscritorioFalso escritorio(2);
    EXPECT_EQ(monitores::poner_en_cada_uno({}, std::nullopt), 0);
    EXPECT_TRUE(escritorio.llamadas.empty());
}

// By the time the count fails the object is already open, so it must still be closed once. The
// failure shows only as a result of 0, not as an exception.
TEST(PonerEnCadaUno, FailedCountChangesNothing) {
    EscritorioFalso escritorio(3);
    escritorio.falla_cuenta = true;
    EXPECT_EQ(monitores::poner_en_cada_uno({"a.jpg"}, std::nullopt), 0);
    EXPECT_TRUE(escritorio.llamadas_de("poner").empty());
    EXPECT_EQ(escritorio.cerrados, 1);
}

// Monitors count from 0, so the failure hits the second one: the first keeps a.jpg, and the third
// is not reached.
TEST(PonerEnCadaUno, SetFailureRaisesKeepsEarlierMonitorsAndReleasesTheObject) {
    EscritorioFalso escritorio(3);
    escritorio.falla_poner_en = 1;
    try {
        monitores::poner_en_cada_uno({"a.jpg", "b.jpg"}, std::nullopt);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SetWallpaper fallo (0x80070005)");
    }
    EXPECT_EQ(escritorio.fondos, (std::vector<fs::path>{"a.jpg", "", ""}));
    EXPECT_EQ(escritorio.abiertos, 1);
    EXPECT_EQ(escritorio.cerrados, 1);
}

TEST(PonerEnCadaUno, CreationFailureRaisesItsMessage) {
    EscritorioFalso escritorio(2);
    escritorio.falla_crear = true;
    // EXPECT_THROW checks only the type, so the inner catch compares the message and throws again;
    // without that second throw the outer check would see no exception.
    EXPECT_THROW(
        {
            try {
                monitores::poner_en_cada_uno({"a.jpg"}, std::nullopt);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "no pude crear IDesktopWallpaper (0x80040154)");
                throw;
            }
        },
        std::runtime_error);
}

// The whole text must be a number: "1x" is refused although it starts with a valid index. The
// check comes before any platform call, so a bad setting leaves no object to release.
TEST(PonerEnCadaUno, ReservedIndexThatIsNotANumberRaisesBeforeOpening) {
    EscritorioFalso escritorio(2);
    EXPECT_THROW(monitores::poner_en_cada_uno({"a.jpg"}, "segundo"), std::invalid_argument);
    EXPECT_THROW(monitores::poner_en_cada_uno({"a.jpg"}, "1x"), std::invalid_argument);
    EXPECT_TRUE(escritorio.llamadas.empty());
}

TEST(Cuantos, CountsMonitorsAndGivesZeroOnAnyFailure) {
    EscritorioFalso escritorio(3);
    EXPECT_EQ(monitores::cuantos(), 3);
    // The failures pile up: the count still fails when creation starts to fail too, and both give
    // 0 without raising.
    escritorio.falla_cuenta = true;
    EXPECT_EQ(monitores::cuantos(), 0);
    escritorio.falla_crear = true;
    EXPECT_EQ(monitores::cuantos(), 0);
    EXPECT_EQ(escritorio.abiertos, escritorio.cerrados);

    // An empty pointer is a third way to fail, apart from an exception on creation and a failed
    // count.
    monitores::Plataforma sin_objeto;  // abrir gives nothing at all
    sin_objeto.abrir = [] { return std::unique_ptr<monitores::Escritorio>(); };
    monitores::usar(sin_objeto);
    EXPECT_EQ(monitores::cuantos(), 0);
}

TEST(PonerFondo, PassesAnAbsolutePathAndRaisesThePlatformsError) {
    EscritorioFalso escritorio(2);
    monitores::poner_fondo("carpeta/fondo.jpg");
    ASSERT_EQ(escritorio.llamadas_de("poner_fondo").size(), 1u);
    // The relative path is resolved against the current directory. This route sets one wallpaper
    // through its own platform call and opens no desktop object.
    EXPECT_EQ(escritorio.fondo_entero, fs::current_path() / "carpeta/fondo.jpg");
    EXPECT_TRUE(escritorio.llamadas_de("abrir").empty());

    escritorio.falla_fondo = true;
    EXPECT_THROW(monitores::poner_fondo("/x/fondo.jpg"), std::runtime_error);
}

}  // namespace
