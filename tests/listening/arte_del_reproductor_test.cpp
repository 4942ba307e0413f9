// Where a player's picture may be read from: the web through the HTTP layer, or a regular file
// inside the user's own folder, never larger than the ceiling; everything else is refused with
// its reason and without reading it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "listening/arte_del_reproductor.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// An address for a local file, written here as a player would, spaces escaped.
std::string direccion(const fs::path& p) {
    // Produces the file address that leer takes apart again; of the special characters it escapes
    // only the space, so callers pass names without '%' or '#'.
    std::string r = "file://";
    const std::u8string u8 = p.generic_u8string();
    // The char8_t text is copied unit by unit into a plain string, so the bytes stay UTF-8
    // whatever the system's own encoding is.
    const std::string s(u8.begin(), u8.end());
    if (!s.empty() && s[0] != '/') r += '/';  // "C:/..." on Windows
    for (const char c : s) r += c == ' ' ? std::string("%20") : std::string(1, c);
    return r;
}

// Puts the same bytes in two sibling folders, one passed to leer as the user's folder and one
// beside it, so that a refusal can only come from where a file is and not from what it holds.
class ArteDelReproductor : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(casa);
        fs::create_directories(fuera);
        prueba::escribir(casa / "tapa uno.png", IMAGEN);
        prueba::escribir(fuera / "ajena.png", IMAGEN);
        falso.en("/tapa.png", [](const prueba::Peticion&) {
            return prueba::Contestacion{200, IMAGEN, "image/png"};
        });
    }

    // Begins with the PNG signature and holds no nul, so building it from a literal keeps every
    // byte and its size() can serve as the exact ceiling.
    static inline const std::string IMAGEN = "\x89PNG\r\n\x1a\n not decoded here";
    // Declared before casa and fuera because members are initialised in order of declaration and
    // both paths are built from it.
    prueba::CarpetaTemporal tmp;
    const fs::path casa = tmp.ruta() / "casa";
    const fs::path fuera = tmp.ruta() / "fuera";
    prueba::ServicioFalso falso;
};

TEST_F(ArteDelReproductor, TheWebAndFilesOfTheUsersFolderAreReadTheRestRefused) {
    // Made here, where the platform allows them: a link out of the folder, a directory, and a
    // sparse giant (4 GiB that take no room).
    std::error_code ec;
    // The overload with an error code does not throw where links are not permitted; the result
    // decides below whether the link case is added.
    fs::create_symlink(fuera / "ajena.png", casa / "enlace.png", ec);
    const bool hay_enlaces = !ec;
    fs::create_directories(casa / "carpeta.png");
    { std::ofstream(casa / "gigante.png", std::ios::binary).put('x'); }
    // The block above has closed the file before its size changes. The shift is done in uintmax_t
    // because 4 << 30 does not fit a 32-bit int; it gives the 4294967296 that the refusal must
    // quote.
    fs::resize_file(casa / "gigante.png", std::uintmax_t{4} << 30);

    struct Caso {
        const char* que;
        std::string url;
        const char* motivo;  // nullptr: read
    };
    std::vector<Caso> casos = {
        {"the web, from the fake service", falso.base() + "/tapa.png", nullptr},
        {"a file under the user's folder, escapes decoded", direccion(casa / "tapa uno.png"),
         nullptr},
        {"the same through localhost",
         "file://localhost" + direccion(casa / "tapa uno.png").substr(7), nullptr},
        {"an error status", falso.base() + "/no-esta.png", "la web contesto 404"},
        {"a system file", "file:///etc/passwd", ""},
        {"out of the folder through ..", direccion(casa) + "/../fuera/ajena.png",
         "fuera de la carpeta del usuario"},
        {"a file outside", direccion(fuera / "ajena.png"), "fuera de la carpeta del usuario"},
        {"a directory", direccion(casa / "carpeta.png"), "no es un archivo comun"},
        {"a sparse giant, refused by its size", direccion(casa / "gigante.png"),
         "un archivo de 4294967296 bytes"},
        {"a missing file", direccion(casa / "no-esta.png"), "no existe"},
        {"another machine's file", "file://servidor/casa/tapa.png", "otra maquina"},
        {"a bad escape", direccion(casa) + "/tapa%2", "mal escrita"},
        {"an escaped nul", direccion(casa) + "/tapa%00.png", "mal escrita"},
        {"another scheme", "ftp://127.0.0.1/tapa.png", "ni un archivo"},
        {"inline data", "data:image/png;base64,AAAA", "ni un archivo"},
        {"nothing", "", "ni un archivo"},
    };
    // The link's own path lies inside casa, so comparing the written path alone would accept it;
    // the refusal depends on where the link leads.
    if (hay_enlaces)
        casos.push_back({"a link in the folder pointing out of it", direccion(casa / "enlace.png"),
                         "fuera de la carpeta del usuario"});

    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        if (c.motivo == nullptr) {
            EXPECT_EQ(arte_del_reproductor::leer(c.url, casa, arte_del_reproductor::limite()),
                      IMAGEN);
            continue;
        }
        // Getting past leer means that the address was read, which is the failure here. Only
        // Rechazo is caught, so an exception of another type also fails the test.
        try {
            arte_del_reproductor::leer(c.url, casa, arte_del_reproductor::limite());
            ADD_FAILURE() << "read " << c.url;
        } catch (const arte_del_reproductor::Rechazo& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.motivo));
        }
    }
}

TEST_F(ArteDelReproductor, TheCeilingHoldsForFilesAndDownloadsAndNoFolderRefusesEveryFile) {
    const std::string archivo = direccion(casa / "tapa uno.png");
    // The ceiling is inclusive: a file of exactly that many bytes is read, and one byte less of
    // room refuses it.
    EXPECT_NO_THROW(arte_del_reproductor::leer(archivo, casa, IMAGEN.size()));
    EXPECT_THROW(arte_del_reproductor::leer(archivo, casa, IMAGEN.size() - 1),
                 arte_del_reproductor::Rechazo);
    // The same limit applied to a body that arrives over HTTP.
    EXPECT_THROW(arte_del_reproductor::leer(falso.base() + "/tapa.png", casa, IMAGEN.size() - 1),
                 arte_del_reproductor::Rechazo);
    // This file was read a few lines above, so the empty folder is the only thing that can refuse
    // it: no folder means no files, not every file.
    EXPECT_THROW(arte_del_reproductor::leer(archivo, fs::path(), arte_del_reproductor::limite()),
                 arte_del_reproductor::Rechazo);
}

// A round trip: direccion_de_archivo writes the address and leer must find the same file through
// it.
TEST_F(ArteDelReproductor, AFilesAddressReadsBackWhateverItsNameHolds) {
    // Names that a file address must escape, and that both systems allow ('?' is not a file
    // name character on Windows).
    for (const std::string nombre : {"tapa uno.png", "100% #1.png", "Gruppa krovi – Кино.png"}) {
        SCOPED_TRACE(nombre);
        // u8path takes the bytes as UTF-8, so the Cyrillic name reaches the disk intact on Windows
        // too.
        const fs::path archivo = casa / fs::u8path(nombre);
        prueba::escribir(archivo, IMAGEN);
        const std::string url = arte_del_reproductor::direccion_de_archivo(archivo);
        // rfind with position 0 can only match at the start, which makes it a prefix check.
        EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
        // A bare '#' would start a fragment and cut the name short. The '%' cannot be looked for
        // here, since every escape contains one; the read below covers it, because "100% #1.png"
        // with its '%' left alone would turn into a malformed escape.
        EXPECT_EQ(url.find_first_of(" #"), std::string::npos) << url;
        EXPECT_EQ(arte_del_reproductor::leer(url, casa, arte_del_reproductor::limite()), IMAGEN);
    }
}

}  // namespace
