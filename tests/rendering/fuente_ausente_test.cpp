// A typeface file that the machine does not have: text is still drawn, with another face, and the
// log names the missing file once.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/rutas.hpp"
#include "rendering/generar_fondos.hpp"
#include "support/mensajes_del_log.hpp"
#include "support/temporal.hpp"

namespace gf = generar_fondos;

TEST(FuenteAusente, SeDibujaConOtraCaraYElRegistroLaNombraUnaVez) {
    prueba::CarpetaTemporal t;
    rutas::fijar(rutas::en_carpeta(t.ruta() / "datos", t.ruta() / "fondos"));
    const gf::ArchivoFuente falta{t.ruta() / "no-esta" / "segoeuil.ttf", 0};

    const imagen::Fuente f = gf::cargar_fuente(falta, 60);
    EXPECT_GT(gf::ancho_ls("Faro Roto", f, 0), 100.0);
    gf::cargar_fuente(falta, 30);  // asked again: no second line

    const auto lineas = prueba::mensajes_del_log(rutas::actuales().LOG);
    const auto nombra = [&](const std::string& l) {
        return l.find("falta la fuente") != std::string::npos &&
               l.find("segoeuil.ttf") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(lineas.begin(), lineas.end(), nombra), 1);
}
