// File names bounded for the system: cut at whole user-perceived characters, the tail kept, a
// hash where a cut could make two names equal; invisible characters and device names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "foundation/archivos.hpp"
#include "foundation/nombres.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

using nombres::Medida;

namespace {

std::string repetir(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Whether byte `corte` of `texto` is a grapheme-cluster boundary.
bool en_limite_de_grafema(const std::string& texto, std::size_t corte) {
    if (corte == 0 || corte == texto.size()) return true;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(texto.substr(0, corte));
    const icu::UnicodeString todo = icu::UnicodeString::fromUTF8(texto);
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
    it->setText(todo);
    return it->isBoundary(u.length());
}

// The prefix of `texto` up to byte `corte` plus the cluster after it.
std::string con_un_grafema_mas(const std::string& texto, std::size_t corte) {
    const icu::UnicodeString todo = icu::UnicodeString::fromUTF8(texto);
    const int32_t desde = icu::UnicodeString::fromUTF8(texto.substr(0, corte)).length();
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
    it->setText(todo);
    std::string r;
    todo.tempSubString(0, it->following(desde)).toUTF8String(r);
    return r;
}

}  // namespace

TEST(Nombres, CortarSeQuedaEnUnLimiteDeGrafemaYMideEnLaUnidadDelSistema) {
    struct Caso {
        const char* que;
        std::string texto;
        std::size_t limite;
        Medida m;
    };
    const std::string bandera = "\U0001F1E6\U0001F1F7";  // 8 bytes, 4 UTF-16 units
    const std::string familia = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // ZWJ sequence
    const std::string pulgar = "\U0001F44D\U0001F3FD";                         // with a skin tone
    const std::string jamo = "\u1100\u1161\u11A8";  // one decomposed syllable
    const std::vector<Caso> casos = {
        {"banderas en bytes", repetir(bandera, 40), 255, Medida::bytes},
        {"banderas en UTF-16", repetir(bandera, 80), 255, Medida::utf16},
        {"secuencias ZWJ", repetir(familia, 20), 100, Medida::bytes},
        {"tonos de piel", repetir(pulgar, 40), 101, Medida::bytes},
        {"jamo descompuestos", repetir(jamo, 40), 100, Medida::bytes},
        {"marcas combinantes", repetir("e\u0301\u0323", 80), 254, Medida::bytes},
        {"japones", repetir("星野リズム", 30), 255, Medida::bytes},
        {"devanagari", repetir("क्षत्रिय ", 30), 255, Medida::bytes},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        ASSERT_GT(nombres::largo(c.texto, c.m), c.limite);
        const std::string r = nombres::cortar(c.texto, c.limite, c.m);
        EXPECT_LE(nombres::largo(r, c.m), c.limite);
        EXPECT_EQ(c.texto.compare(0, r.size(), r), 0);
        EXPECT_TRUE(en_limite_de_grafema(c.texto, r.size()));
        // The longest such prefix: one more cluster would not fit.
        EXPECT_GT(nombres::largo(con_un_grafema_mas(c.texto, r.size()), c.m), c.limite);
    }
    EXPECT_EQ(nombres::cortar("corto", 255, Medida::bytes), "corto");
    EXPECT_EQ(nombres::largo("a\U0001F600\u00E9", Medida::utf16), 4u);
    EXPECT_EQ(nombres::largo("a\U0001F600\u00E9", Medida::bytes), 7u);
}

TEST(Nombres, CortarEnPuntoNoPartePuntosYMideEnLaUnidadDelSistema) {
    struct Caso {
        std::string texto;
        std::size_t limite;
        Medida m;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {"abc", 3, Medida::bytes, "abc"},
        {"abc", 2, Medida::bytes, "ab"},
        {"a\u00E9", 2, Medida::bytes, "a"},            // é is two bytes
        {"a\u00E9", 2, Medida::utf16, "a\u00E9"},      // and one UTF-16 unit
        {"\u661F\u91CE", 5, Medida::bytes, "\u661F"},  // three bytes each
        {"a\U0001F600b", 2, Medida::utf16, "a"},       // a surrogate pair is two
        {"a\U0001F600b", 3, Medida::utf16, "a\U0001F600"},
        {"a\U0001F600b", 4, Medida::bytes, "a"},
        {"", 0, Medida::bytes, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto + " / " + std::to_string(c.limite));
        EXPECT_EQ(nombres::cortar_en_punto(c.texto, c.limite, c.m), c.esperado);
    }
    // A name cut for a temporary is never longer than the limit, whatever the script.
    const std::string largo_japones = repetir("星野リズム", 30);
    for (Medida m : {Medida::bytes, Medida::utf16})
        EXPECT_LE(nombres::largo(nombres::cortar_en_punto(largo_japones, 200, m), m), 200u);
}

TEST(Nombres, AcotarGuardaLaColaYUnaHuellaSoloCuandoCorta) {
    const std::string cola = " [segoe es 0.214-0.075-0.977-0.838].jpg";
    // Fits: unchanged, no hash (names made before keep their form).
    EXPECT_EQ(nombres::acotar("Soda Stereo - Signos", cola), "Soda Stereo - Signos" + cola);
    for (Medida m : {Medida::bytes, Medida::utf16}) {
        SCOPED_TRACE(m == Medida::bytes ? "bytes" : "utf16");
        const std::string comun = repetir("東京事変", 60);
        const std::string a = nombres::acotar(comun + " - 閃光少女", cola, 255, m);
        const std::string b = nombres::acotar(comun + " - 能動的三分間", cola, 255, m);
        EXPECT_NE(a, b);  // cut alike, told apart by the hash of the whole
        for (const std::string& n : {a, b}) {
            EXPECT_LE(nombres::largo(n, m), nombres::LIMITE);
            EXPECT_EQ(n.substr(n.size() - cola.size()), cola);
            EXPECT_NE(n.find('~'), std::string::npos);
        }
    }
    // A cap on characters cuts (and marks) even a name that would fit in bytes.
    const std::string cien = std::string(130, 'a');
    const std::string c = nombres::acotar(cien, ".jpg", 120, Medida::bytes);
    EXPECT_EQ(c, std::string(120, 'a') + "~" + nombres::huella(cien) + ".jpg");
    // Trailing blanks of a cut body go.
    EXPECT_EQ(
        nombres::acotar(std::string(119, 'a') + "  b", ".jpg", 120, Medida::bytes),
        std::string(119, 'a') + "~" + nombres::huella(std::string(119, 'a') + "  b") + ".jpg");
}

TEST(Nombres, InvisiblesFuera) {
    // Bidirectional controls, other format characters and controls never reach a name; the
    // joiners of emoji sequences and of Indic and Persian words stay.
    EXPECT_EQ(nombres::sin_invisibles("a\u202Eb\u2066c\u2069d\u200Fe\u061Cf"), "abcdef");
    EXPECT_EQ(nombres::sin_invisibles("a\x1b[31mb\x7f\u0085c\uFEFFd\u00ADe"), "a[31mbcde");
    EXPECT_EQ(nombres::sin_invisibles("\U0001F468\u200D\U0001F469"), "\U0001F468\u200D\U0001F469");
    EXPECT_EQ(nombres::sin_invisibles("می\u200Cخواهم"), "می\u200Cخواهم");
    EXPECT_EQ(nombres::sin_invisibles("\U0001F3F4\U000E0067\U000E0062\U000E007F"),
              "\U0001F3F4\U000E0067\U000E0062\U000E007F");
}

TEST(Nombres, NombresDeDispositivoLlevanSufijo) {
    for (const char* d : {"con", "NUL", "Aux", "prn", "com1", "COM9", "lpt1", "LPT9", "com0",
                          "com\u00B9", "nul.jpg", "CON.tar.gz", "aux .jpg"}) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(nombres::es_dispositivo(d));
    }
    for (const char* n : {"cono", "con_", "com10", "lpt", "xnul", "con - x.jpg", "comA", ""}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(nombres::es_dispositivo(n));
    }
    EXPECT_EQ(nombres::acotar("con", ".jpg"), "con_.jpg");
    EXPECT_EQ(nombres::acotar("LPT3", ".jpg"), "LPT3_.jpg");
    EXPECT_EQ(nombres::acotar("nul. - x", ".jpg"), "nul_. - x.jpg");
    EXPECT_FALSE(nombres::es_dispositivo(nombres::acotar("con", ".jpg")));
}

// On Windows a whole path must stay within MAX_PATH (the wallpaper calls take no longer one): a
// deep folder leaves its names fewer units, down to a floor that still holds a stamp and a hash.
TEST(Nombres, ElLimiteDeUnNombreDejaLaRutaDentroDelMaximo) {
    struct Caso {
        std::size_t carpeta, limite;
    };
    for (const Caso c : {Caso{0, 255}, Caso{3, 255}, Caso{40, 218}, Caso{193, 65}, Caso{194, 64},
                         Caso{195, 64}, Caso{400, 64}})
        EXPECT_EQ(nombres::limite_en_carpeta(c.carpeta, nombres::MAX_RUTA_WINDOWS), c.limite)
            << c.carpeta;
}

// A long Japanese title in a deep picture folder: its wallpaper's name, and the temporary name it
// is written under first, fit the system (on Windows, as whole paths within MAX_PATH).
TEST(Nombres, UnTituloLargoEnUnaCarpetaHondaCabeEnElSistema) {
    namespace fs = std::filesystem;
    prueba::CarpetaTemporal tmp;
    const rutas::Ubicaciones antes = rutas::actuales();
    const fs::path hondo = tmp.ruta() / std::string(100, 'c');
    rutas::fijar(rutas::en_carpeta(hondo / "datos", hondo / "fotos"));
    const Medida m = nombres::medida_del_sistema();
    const std::string nombre =
        nombres::acotar(repetir("東京事変", 60), " [segoe es 0.214-0.075-0.977-0.838].jpg");
    const fs::path ruta = rutas::AHORA() / fs::path(std::u8string(nombre.begin(), nombre.end()));
    const fs::path temporal = archivos::temporal_para(ruta);
    for (const fs::path& p : {ruta, temporal}) {
        const std::u8string u = p.filename().u8string();
        EXPECT_LE(nombres::largo(std::string(u.begin(), u.end()), m), nombres::LIMITE);
        if (m == Medida::utf16) {
            EXPECT_LE(p.native().size(), nombres::MAX_RUTA_WINDOWS);
        }
    }
    EXPECT_NE(nombre.find("[segoe es 0.214-0.075-0.977-0.838].jpg"), std::string::npos);
    rutas::fijar(antes);
}
