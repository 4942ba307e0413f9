// Per-user protection of the stored Spotify refresh token (Linux: key file or keyring).
#include "desktop/proteccion.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "desktop/linux/proteccion_linux.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using proteccion::desproteger;
using proteccion::proteger;

// It holds "-" and "_", which the standard Base64 alphabet of the stored text lacks. A clear token
// made only of Base64 characters is therefore tried as a separate case below.
const std::string TOKEN =
    "b0KuPuLw77Z0hQhCsK-GTHoEx_kethtn357V7iqwEpCTIsLgqbBC_vQBTGC6M5rINl0FrqHK-D3cbOsMOlfyVKuQPvpy"
    "GcLcxAoLOTpYXc28nVwB7iBq2oKj9G9lHkFOUKn";

// Every test uses the key file, whatever keyring the machine runs.
class Proteccion : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        proteccion::linux_::usar_llavero(false);
    }
    // The switch lives outside the fixture, so it is turned back on here or it would carry over
    // into later tests of the same process.
    void TearDown() override { proteccion::linux_::usar_llavero(true); }
    fs::path archivo() const { return datos() / proteccion::linux_::ARCHIVO_CLAVE; }
};

// The search for the first ten characters catches a token stored in part, which the search for the
// whole token would miss.
TEST_F(Proteccion, RoundTripNeverStoresTheTokenInTheClear) {
    std::string guardado = proteger(TOKEN);
    EXPECT_EQ(guardado.find(TOKEN), std::string::npos);
    EXPECT_EQ(guardado.find("b0KuPuLw77"), std::string::npos);
    EXPECT_EQ(guardado.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << "stored text must be Base64: " << guardado;
    EXPECT_EQ(desproteger(guardado), TOKEN);
    // Each protection draws a fresh nonce, so equal secrets do not give equal texts.
    EXPECT_NE(proteger(TOKEN), guardado);
    // An empty secret and one of 5000 characters must survive too, so neither length may be
    // treated as a failure.
    EXPECT_EQ(desproteger(proteger("")), "");
    std::string largo(5000, 'x');
    EXPECT_EQ(desproteger(proteger(largo)), largo);
}

// desproteger does not raise on bad input; it hands the same text back. A caller cannot tell a
// clear token from a damaged one by the call alone.
TEST_F(Proteccion, ValuesThatDoNotUnprotectAreUsedAsTheyStand) {
    std::string guardado = proteger(TOKEN);
    std::string alterado = guardado;
    // Choosing between A and B makes sure the character really changes, and keeps the text within
    // the Base64 alphabet, so it must be refused for its content and not for its form.
    alterado[alterado.size() / 2] = alterado[alterado.size() / 2] == 'A' ? 'B' : 'A';
    struct Caso {
        const char* que;
        std::string valor;
    };
    const Caso casos[] = {
        {"token written in the clear", TOKEN},
        {"clear token that happens to be Base64", "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB"},
        {"tampered ciphertext", alterado},
        {"truncated", guardado.substr(0, 20)},
        {"empty", ""},
        {"not Base64 at all", "hola mundo"},
    };
    for (const auto& c : casos) EXPECT_EQ(desproteger(c.valor), c.valor) << c.que;
}

// The second half shows that a new key does not open old texts: once the key file is lost, what it
// protected stays unreadable and comes back as stored.
TEST_F(Proteccion, MissingKeyIsNeverInventedWhenReading) {
    std::string guardado = proteger(TOKEN);
    fs::remove(archivo());
    EXPECT_EQ(desproteger(guardado), guardado) << "a missing key must not be invented";
    EXPECT_FALSE(fs::exists(archivo())) << "reading never creates a key";
    proteger("otro");  // a new key now exists
    EXPECT_EQ(desproteger(guardado), guardado);
}

TEST_F(Proteccion, KeyFileIsReadableOnlyByTheUser) {
    proteger(TOKEN);
    struct stat st {};
    ASSERT_EQ(::stat(archivo().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(archivo()), 32u);

    // A key file that others could read is narrowed before use, and keeps working.
    std::string guardado = proteger(TOKEN);
    // Opens the file to mode 0644. The next read must bring it back to 0600 and keep the key
    // bytes, or the text protected above would no longer open.
    fs::permissions(archivo(), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(desproteger(guardado), TOKEN);
    ASSERT_EQ(::stat(archivo().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Proteccion, DamagedKeyFileIsReplacedOnlyWhenProtecting) {
    prueba::escribir(archivo(), "corto");
    // With false the call may only read: a key of the wrong size gives no value and the file stays
    // as it is. Only protecting, or passing true, may write a new key.
    EXPECT_FALSE(proteccion::linux_::clave_de_archivo(archivo(), false));
    EXPECT_EQ(prueba::leer(archivo()), "corto");
    std::string guardado = proteger(TOKEN);
    EXPECT_EQ(fs::file_size(archivo()), 32u);
    EXPECT_EQ(desproteger(guardado), TOKEN);
    // The same key is read back every time.
    auto a = proteccion::linux_::clave_de_archivo(archivo(), true);
    auto b = proteccion::linux_::clave_de_archivo(archivo(), false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
}

// The first two characters are the header, which stays readable in front of the sealed part; abrir
// is told its length, 2, to split it off. Changing "vA" to "vB" leaves the sealed bytes alone and
// must still make the opening fail.
TEST(SelladoAesGcm, OpensOnlyWithTheSameKeyAndHeader) {
    proteccion::linux_::Clave k1{}, k2{};
    k2[0] = 1;
    std::string s = proteccion::linux_::sellar(k1, "vA", "secreto");
    EXPECT_EQ(proteccion::linux_::abrir(k1, 2, s), "secreto");
    EXPECT_FALSE(proteccion::linux_::abrir(k2, 2, s));
    std::string otra_cabecera = s;
    otra_cabecera[1] = 'B';
    EXPECT_FALSE(proteccion::linux_::abrir(k1, 2, otra_cabecera)) << "header is authenticated";
    // Ten characters leave only eight after the header; such a short text must give no value.
    EXPECT_FALSE(proteccion::linux_::abrir(k1, 2, s.substr(0, 10)));
}

}  // namespace
