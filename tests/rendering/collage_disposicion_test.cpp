// The collage's grid shapes and its layouts in the factory content area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendering/collage_disposicion.hpp"

using imagen::Caja;
using modos::Grilla;

namespace {
const Caja FABRICA{547, 120, 2501, 1340};
}

TEST(GrillaSimetrica, TablaDeUnoATreintaYTres) {
    // columns, rows, tiles used for n = 1..33.
    const std::vector<Grilla> esperado = {
        {1, 1, 1},  {2, 1, 2},  {3, 1, 3},  {2, 2, 4},  {5, 1, 5},  {3, 2, 6},  {3, 2, 6},
        {4, 2, 8},  {4, 2, 8},  {4, 2, 8},  {3, 3, 9},  {4, 3, 12}, {4, 3, 12}, {4, 3, 12},
        {5, 3, 15}, {4, 4, 16}, {5, 3, 15}, {5, 3, 15}, {6, 3, 18}, {5, 4, 20}, {5, 4, 20},
        {5, 4, 20}, {5, 4, 20}, {6, 4, 24}, {6, 4, 24}, {6, 4, 24}, {6, 4, 24}, {6, 4, 24},
        {6, 4, 24}, {7, 4, 28}, {7, 4, 28}, {8, 4, 32}, {7, 4, 28}};
    for (int n = 1; n <= 33; ++n) EXPECT_EQ(modos::_grilla_simetrica(n), esperado[n - 1]) << n;
}

TEST(DisposicionCollage, LasOchoDisposicionesDelAreaDeFabrica) {
    struct Caso {
        const char* nombre;
        int n;
        bool con_nombre, doble;
        int columnas, filas, lado, banda, izquierda, arriba, y_rotulo, tam;
    };
    const Caso casos[] = {
        {"un disco con nombre y album", 1, true, true, 1, 1, 869, 260, 1090, 120, 1295, 46},
        {"una banda con nombre", 1, true, false, 1, 1, 951, 142, 1049, 138, 1277, 46},
        {"4 sin nombres", 4, false, false, 2, 2, 556, 0, 959, 120, 1296, 46},
        {"8 sin nombres", 8, false, false, 4, 2, 475, 0, 547, 201, 1215, 40},
        {"16 sin nombres", 16, false, false, 4, 4, 269, 0, 959, 120, 1296, 22},
        {"16 bandas con nombres", 16, true, false, 4, 4, 233, 34, 1031, 124, 1292, 19},
        {"32 sin nombres", 32, false, false, 8, 4, 228, 0, 549, 202, 1214, 19},
        {"32 bandas con nombres", 32, true, false, 8, 4, 228, 34, 549, 134, 1282, 19},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto d = modos::disponer_collage(FABRICA, c.n, c.con_nombre, c.doble, true);
        EXPECT_EQ(d.grilla.columnas, c.columnas);
        EXPECT_EQ(d.grilla.filas, c.filas);
        EXPECT_EQ(d.lado, c.lado);
        EXPECT_EQ(d.banda, c.banda);
        EXPECT_EQ(d.izquierda, c.izquierda);
        EXPECT_EQ(d.arriba, c.arriba);
        EXPECT_EQ(d.y_rotulo, c.y_rotulo);
        EXPECT_EQ(d.tam_nombre, c.tam);
    }
}

TEST(DisposicionCollage, SinTituloLasTeselasCrecen) {
    auto con = modos::disponer_collage(FABRICA, 16, false, false, true);
    auto sin = modos::disponer_collage(FABRICA, 16, false, false, false);
    EXPECT_EQ(con.pie, 90);
    EXPECT_EQ(sin.pie, 20);
    EXPECT_GT(sin.lado, con.lado);
    // (1220 - 3*18 - 20) / 4 = 286
    EXPECT_EQ(sin.lado, 286);
}

TEST(DisposicionCollage, PosicionDeCadaTeselaFilaPorFila) {
    auto d = modos::disponer_collage(FABRICA, 16, true, false, true);
    EXPECT_EQ(d.x_de(0), 1031);
    EXPECT_EQ(d.y_de(0), 124);
    EXPECT_EQ(d.x_de(5), 1031 + 233 + 18);
    EXPECT_EQ(d.y_de(5), 124 + 233 + 34 + 18);
    EXPECT_EQ(d.x_de(15), 1031 + 3 * (233 + 18));
}

TEST(DisposicionCollage, UnDiscoConAlbumVacioUsaLaBandaSimple) {
    // The dispatcher passes doble only when the album is non-empty; a single name line is 0.15.
    auto d = modos::disponer_collage(FABRICA, 1, true, false, true);
    EXPECT_DOUBLE_EQ(d.proporcion_nombre, 0.15);
    auto sin_nombre = modos::disponer_collage(FABRICA, 1, false, true, true);
    EXPECT_DOUBLE_EQ(sin_nombre.proporcion_nombre, 0.0);
}

TEST(TamNombres, BajaDeAUnoHastaQueTodosCaben) {
    // A fake typeface: every character is as wide as the size, plus letter spacing.
    modos::AnchoNombre ancho = [](const std::string& s, int tam, int ls) {
        return static_cast<double>(s.size()) * tam + ls * (static_cast<double>(s.size()) - 1);
    };
    // Everything fits at the start size: no smaller size is tried.
    EXPECT_EQ(modos::tam_nombres({"AB", "CD"}, 22, 233, ancho), 22);
    // "ABCDEFGHIJKL" (12 chars) must fit 225: 12 t + (11) ls <= 225 -> t = 17 (ls 1): 204+11.
    EXPECT_EQ(modos::tam_nombres({"AB", "ABCDEFGHIJKL"}, 22, 233, ancho), 17);
    // Nothing fits even at 13: 13 is the floor.
    EXPECT_EQ(modos::tam_nombres({std::string(200, 'X')}, 22, 233, ancho), 13);
    // A start at or below 13 stays.
    EXPECT_EQ(modos::tam_nombres({std::string(200, 'X')}, 12, 233, ancho), 12);
}
