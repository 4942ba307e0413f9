// How a typeface set's faces are found on Linux: Debian's files where they lie, else through
// fontconfig by family, weight, width and slant, and a face that is not there logged once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "foundation/rutas.hpp"
#include "rendering/linux/caras_linux.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using caras_linux::Cara;
using ::testing::HasSubstr;

class Caras : public prueba::ConDatos {
  protected:
    std::vector<std::string> log() const {
        std::vector<std::string> r;
        std::istringstream f(prueba::leer(rutas::LOG()));
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }
};

const fs::path OPEN_LIGHT = "/usr/share/fonts/truetype/open-sans/OpenSans-Light.ttf";
const fs::path CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST_F(Caras, DebiansFilesFirstThenTheFamilyWhereverItLies) {
    // A file at the known path is taken as it is, whatever fontconfig would say.
    const fs::path propio = tmp.ruta() / "propia.ttf";
    prueba::escribir(propio, "no es una fuente");
    EXPECT_EQ(caras_linux::hallar({propio, 3, "Open Sans", 50}, "prueba"),
              (generar_fondos::ArchivoFuente{propio, 3}));

    if (!fs::exists(OPEN_LIGHT) || !fs::exists(CJK))
        GTEST_SKIP() << "fonts-open-sans o fonts-noto-cjk no estan instaladas";
    // Elsewhere than Debian's path: found by family, weight and slant.
    EXPECT_EQ(
        caras_linux::hallar({"/otra/distro/OpenSans-Light.ttf", 0, "Open Sans", 50}, "prueba"),
        (generar_fondos::ArchivoFuente{OPEN_LIGHT, 0}));
    // A face of a collection comes with its index.
    EXPECT_EQ(caras_linux::hallar({"/otra/distro/cjk.ttc", 2, "Noto Sans CJK SC", 80}, "prueba"),
              (generar_fondos::ArchivoFuente{CJK, 2}));
    EXPECT_TRUE(log().empty());
}

TEST_F(Caras, AFaceThatIsNotThereIsReplacedAndLoggedOnce) {
    const Cara falta{"/otra/distro/Falta.ttf", 0, "Fondalia Sin Tal Familia", 180, 100, true};
    const auto uno = caras_linux::hallar(falta, "segoe");
    const auto dos = caras_linux::hallar(falta, "segoe");
    EXPECT_EQ(uno, dos);
    if (uno.ruta == falta.ruta) GTEST_SKIP() << "fontconfig no conoce ninguna fuente";
    EXPECT_TRUE(fs::exists(uno.ruta));
    const auto l = log();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_THAT(l[0], HasSubstr("el juego de tipografias 'segoe' no encuentra Fondalia Sin Tal "
                                "Familia Semibold Italic, usa "));
    EXPECT_THAT(l[0], HasSubstr("(" + uno.ruta.string() + ")"));
}

}  // namespace
