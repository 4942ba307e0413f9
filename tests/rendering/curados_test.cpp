// The curated batch: reading the list, and a run over rows that compose, are already there, are
// not found and fail to download, with its printed lines and its manifest.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "foundation/rutas.hpp"
#include "rendering/curados.hpp"
#include "rendering/imagen/codecs.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace fs = std::filesystem;
using generar_fondos::Fila;
using json = nlohmann::json;

namespace {

class Curados : public prueba::ConDatos {};

TEST_F(Curados, LaListaSaltaVaciosYComentariosYParteEnLaPrimeraBarra) {
    const fs::path lista = tmp.ruta() / "discos.txt";
    // The first row carries a byte order mark and outer spaces, "Kino" ends in CRLF, and one of
    // the two comments is indented; none of this may reach the parsed rows.
    prueba::escribir(lista,
                     "\xEF\xBB\xBF  Soda Stereo | Signos \n"
                     "\n"
                     "# comentario\n"
                     "   #tambien\n"
                     "Kino\r\n"
                     "AC/DC|Back in Black | Remaster\n"
                     "星野源|\n");
    // A row without a bar has no album (nullopt), while a bar with nothing after it gives an empty
    // one. Only the first bar splits, so the second stays inside "Back in Black | Remaster".
    EXPECT_EQ(generar_fondos::leer_lista(lista),
              (std::vector<Fila>{{"Soda Stereo", "Signos"},
                                 {"Kino", std::nullopt},
                                 {"AC/DC", "Back in Black | Remaster"},
                                 {"星野源", ""}}));
    EXPECT_THROW(generar_fondos::leer_lista(tmp.ruta() / "no_existe.txt"), std::runtime_error);
}

TEST_F(Curados, UnaCorridaCompletaImprimeSusLineasYEscribeElManifiesto) {
    prueba::ServicioFalso falso;
    falso.apuntar_servicios();
    // Noise compresses badly, which keeps this JPEG large; a flat 400x400 cover would shrink to a
    // few kilobytes.
    const std::string tapa = imagen::codificar_jpeg(
        imagen::convertir(imagen::ruido_gaussiano(400, 400, 50, 3), imagen::Modo::RGB), 90);
    falso.en("/tapa.jpg", [tapa](const prueba::Peticion&) {
        return prueba::Contestacion{200, tapa, "image/jpeg"};
    });
    falso.responder("/perdida.jpg", 404, "no");
    // Builds one cached answer whose cover address points at the local server, so the server must
    // exist before any record is made.
    auto registro = [&](const char* artista, const char* album, const char* arte) {
        return json{{"artista", artista}, {"album", album},
                    {"anio", "1990"},     {"arte", falso.base() + arte},
                    {"fuente", "itunes"}, {"artista_pedido", artista},
                    {"paises", ""}};
    };
    // The resolver answers from its cache; no catalogue is asked.
    prueba::escribir(
        rutas::de_datos("resueltos.json"),
        json{{"sodastereo|signos", registro("Soda Stereo", "Signos", "/tapa.jpg")},
             {"virus|locura", registro("Virus", "Locura", "/tapa.jpg")},
             {"nadie|", nullptr},
             {"serugiran|bicicleta", registro("Serú Girán", "Bicicleta", "/perdida.jpg")}}
            .dump());
    const fs::path salida = tmp.ruta() / "curados";
    fs::create_directories(salida);
    // Plain text in place of a picture: if the row is skipped as it should be, these exact bytes
    // survive the run.
    prueba::escribir(salida / "Virus - Locura.jpg", "ya estaba");
    const fs::path lista = tmp.ruta() / "discos.txt";
    // Five rows against a limit of 4: "Sobra | Nada" must be neither processed nor counted.
    prueba::escribir(
        lista, "Soda Stereo | Signos\nVirus|Locura\nNadie\nSerú Girán | Bicicleta\nSobra | Nada\n");

    generar_fondos::OpcionesLote op;
    op.lista = lista;
    op.limite = 4;
    op.salida = salida;
    op.manifiesto = tmp.ruta() / "manifiesto.json";
    int esperas = 0;
    // Counts the calls to the waiting hook, to check below which rows reach it.
    op.esperar = [&] { ++esperas; };
    std::ostringstream out;
    // Two rows count as done: Signos, composed now, and Locura, whose file was already there.
    // Nadie and Bicicleta fail without stopping the batch.
    EXPECT_EQ(generar_fondos::lote(op, out), 2);

    const std::string s = salida.string();
    // The total shown is 4, the limited count, not the 5 rows of the list. A row without an album
    // prints the artist alone, and the closing line names the failed rows in list order.
    EXPECT_EQ(out.str(),
              "[  1/4] Soda Stereo - Signos\n"
              "    ok -> Soda Stereo - Signos.jpg\n"
              "[  2/4] Virus - Locura\n"
              "    - ya existe, salteo\n"
              "[  3/4] Nadie\n"
              "    ! no aparecio en iTunes\n"
              "[  4/4] Serú Girán - Bicicleta\n"
              "    ! error: 404 Client Error: Not Found for url: " +
                  falso.base() +
                  "/perdida.jpg\n"
                  "\nListos: 2/4  ->  " +
                  s +
                  "\n"
                  "No salieron: Nadie; Serú Girán - Bicicleta\n");
    // Soda Stereo and Serú Girán make the two waits, the second even though its download fails;
    // the existing file and the unresolved name make none.
    EXPECT_EQ(esperas, 2);  // only rows that got to composing wait
    // The cover is 400 px wide, so a width of 2560 shows that a wallpaper was composed and the
    // cover was not just copied.
    EXPECT_EQ(imagen::leer(salida / "Soda Stereo - Signos.jpg").ancho, 2560);
    EXPECT_EQ(prueba::leer(salida / "Virus - Locura.jpg"), "ya estaba");
    EXPECT_FALSE(fs::exists(salida / "Seru Giran - Bicicleta.jpg"));

    const json m = json::parse(prueba::leer(op.manifiesto));
    // The manifest keeps list order and includes the skipped file as well as the composed one; the
    // two failed rows leave no entry.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0]["album"], "Signos");
    EXPECT_EQ(m[0]["archivo"], (salida / "Soda Stereo - Signos.jpg").string());
    EXPECT_EQ(m[1]["archivo"], (salida / "Virus - Locura.jpg").string());

    // Forced: the file that was there is composed again.
    op.forzar = true;
    // The limit now stops before the two failing rows, so the result is 2 again, this time with
    // both files composed.
    op.limite = 2;
    std::ostringstream otra;
    EXPECT_EQ(generar_fondos::lote(op, otra), 2);
    EXPECT_NE(otra.str().find("    ok -> Virus - Locura.jpg\n"), std::string::npos);
    // The output line alone would not prove a rewrite; the placeholder text must be gone from the
    // file too.
    EXPECT_NE(prueba::leer(salida / "Virus - Locura.jpg"), "ya estaba");
}

}  // namespace
