// Linux secret protection: AES-256-GCM under a per-user key. The key lives in the Secret Service
// (libsecret) when a keyring answers, else in a file of the data folder readable only by the
// user. The stored text says which of the two holds its key, so reading never guesses.
#include "desktop/linux/proteccion_linux.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "desktop/proteccion.hpp"
#include "foundation/rutas.hpp"

namespace proteccion {

namespace fs = std::filesystem;
using linux_::Clave;

namespace {

constexpr unsigned char VERSION = 1;
// These letters are written into each sealed text, right after the version byte. Changing one
// would leave texts already stored without a way to find their key.
constexpr char EN_LLAVERO = 'L';
constexpr char EN_ARCHIVO = 'A';
constexpr std::size_t LARGO_CABECERA = 2;
// Twelve bytes is OpenSSL's default nonce length for GCM, which is why neither `sellar` nor
// `abrir` sets a length.
constexpr std::size_t LARGO_NONCE = 12;
constexpr std::size_t LARGO_TAG = 16;

// Only `proteger` looks at this flag. `desproteger` follows the letter in the stored text, so a
// text sealed with the keyring's key still asks the keyring while this is off.
std::atomic<bool> llavero_permitido{true};

std::string a_base64(const std::string& datos) {
    // Every 3 bytes, or part of them, become 4 characters, and EVP_EncodeBlock also writes a
    // closing NUL, hence the extra byte. A 32-byte key takes 4 * 11 = 44 characters, so 45 are
    // reserved and the resize leaves 44.
    std::string salida(4 * ((datos.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(salida.data()),
                            reinterpret_cast<const unsigned char*>(datos.data()),
                            static_cast<int>(datos.size()));
    salida.resize(static_cast<std::size_t>(n));
    return salida;
}

std::optional<std::string> de_base64(const std::string& texto) {
    // Padded base64 comes in groups of four, so any other length is refused before decoding.
    if (texto.empty() || texto.size() % 4 != 0) return std::nullopt;
    std::string salida(texto.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(salida.data()),
                            reinterpret_cast<const unsigned char*>(texto.data()),
                            static_cast<int>(texto.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t relleno = texto.ends_with("==") ? 2 : texto.ends_with("=") ? 1 : 0;
    // For a 32-byte key the 44 characters decode to 33 bytes; one "=" at the end takes off 1 and
    // leaves 32.
    salida.resize(static_cast<std::size_t>(n) - relleno);
    return salida;
}

// ---- Secret Service ------------------------------------------------------------------------

const SecretSchema* esquema() {
    // Built once and kept for the life of the process, so the pointer handed to libsecret stays
    // valid.
    static const SecretSchema s = [] {
        SecretSchema e{};
        e.name = "app.fondalia.Proteccion";
        e.flags = SECRET_SCHEMA_NONE;
        e.attributes[0] = {"uso", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // A null name ends the attribute list.
        e.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return e;
    }();
    return &s;
}

// Without a session bus GLib would try to autolaunch one; there is no keyring to ask then.
bool hay_bus_de_sesion() {
    if (const char* d = std::getenv("DBUS_SESSION_BUS_ADDRESS"); d && *d) return true;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return xdg && *xdg && fs::exists(fs::path(xdg) / "bus", ec);
}

std::optional<Clave> clave_de_texto(const char* texto) {
    auto bytes = de_base64(texto);
    // The exact length is required so that the copy below fills the whole key and never runs past
    // it.
    if (!bytes || bytes->size() != Clave{}.size()) return std::nullopt;
    Clave c;
    std::copy(bytes->begin(), bytes->end(), c.begin());
    return c;
}

// libsecret (with GLib and GIO under it) is opened only when a secret is needed: linking it would
// make every engine pass pay for loading it. Nothing when the library is not installed.
struct LibSecret {
    // `decltype` takes only the type of each function, so these fields create no link-time
    // reference to libsecret.
    decltype(&::secret_password_lookup_sync) lookup = nullptr;
    decltype(&::secret_password_store_sync) store = nullptr;
    decltype(&::secret_password_free) free = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
};

const LibSecret* libsecret() {
    static LibSecret l;
    static bool hay = false;
    static std::once_flag una;
    // The outcome is settled once per process, failure included: a library that could not be
    // opened is not tried again. The handle is never closed, so the function pointers stay good.
    std::call_once(una, [] {
        void* lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return;
        l.lookup = reinterpret_cast<decltype(l.lookup)>(dlsym(lib, "secret_password_lookup_sync"));
        l.store = reinterpret_cast<decltype(l.store)>(dlsym(lib, "secret_password_store_sync"));
        l.free = reinterpret_cast<decltype(l.free)>(dlsym(lib, "secret_password_free"));
        // This function belongs to GLib; dlsym finds it because it also searches the libraries
        // that libsecret depends on.
        l.error_free = reinterpret_cast<decltype(l.error_free)>(dlsym(lib, "g_error_free"));
        // All four or none, so callers need not test each pointer.
        hay = l.lookup && l.store && l.free && l.error_free;
    });
    return hay ? &l : nullptr;
}

// The keyring's key; with `crear`, one is made and stored when the keyring has none. Nothing
// when no keyring answers.
std::optional<Clave> clave_de_llavero(bool crear) {
    if (!hay_bus_de_sesion()) return std::nullopt;
    const LibSecret* ls = libsecret();
    if (ls == nullptr) return std::nullopt;
    GError* error = nullptr;
    gchar* guardada = ls->lookup(esquema(), nullptr, &error, "uso", "clave", nullptr);
    // An error means the keyring could not answer, while a null result without error means it
    // holds no key. Only the second may lead to making a key; otherwise a passing failure could
    // replace a key that older texts still need.
    if (error) {
        ls->error_free(error);
        return std::nullopt;
    }
    if (guardada) {
        auto c = clave_de_texto(guardada);
        ls->free(guardada);
        // A stored text that does not decode to a 32-byte key counts as no key: nothing without
        // `crear`, and with it a new key is stored under the same attributes.
        if (c || !crear) return c;
    }
    if (!crear) return std::nullopt;
    Clave nueva;
    if (RAND_bytes(nueva.data(), static_cast<int>(nueva.size())) != 1) return std::nullopt;
    std::string texto = a_base64(std::string(nueva.begin(), nueva.end()));
    gboolean ok = ls->store(esquema(), SECRET_COLLECTION_DEFAULT, "Fondalia", texto.c_str(),
                            nullptr, &error, "uso", "clave", nullptr);
    // The base64 text is a full copy of the key, so it is wiped as soon as the store call is done
    // with it.
    OPENSSL_cleanse(texto.data(), texto.size());
    if (error) ls->error_free(error);
    // A key that was not stored must not be used, since nothing sealed with it could be opened
    // later. `proteger` then turns to the key file.
    if (!ok) return std::nullopt;
    return nueva;
}

// ---- Key file ------------------------------------------------------------------------------

struct Descriptor {
    int fd;
    // Closes on every way out of the scope, early returns included; a negative value means the
    // open failed.
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<Clave> leer_clave(const fs::path& ruta) {
    // O_NOFOLLOW refuses a symbolic link in place of the file. The checks that follow use the
    // descriptor, not the path, so they apply to the very file that is read.
    Descriptor d{::open(ruta.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (d.fd < 0) return std::nullopt;
    struct stat st {};
    // Only a regular file of the effective user with exactly 32 bytes is accepted. Anything else
    // gives nothing, which `crear_clave` takes as a damaged file.
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size != static_cast<off_t>(Clave{}.size()))
        return std::nullopt;
    // A key that others could read protects nothing from them; at least stop further leaks.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) ::fchmod(d.fd, S_IRUSR | S_IWUSR);
    Clave c;
    if (::read(d.fd, c.data(), c.size()) != static_cast<ssize_t>(c.size())) return std::nullopt;
    return c;
}

// Writes a new key beside the file and puts it in place; when another process won the race its
// key is the one kept.
std::optional<Clave> crear_clave(const fs::path& ruta) {
    Clave nueva;
    if (RAND_bytes(nueva.data(), static_cast<int>(nueva.size())) != 1) return std::nullopt;
    fs::path temporal = ruta;
    // The process id keeps two processes from writing the same temporary file, and staying in the
    // same folder keeps link and rename within one file system.
    temporal += ".tmp" + std::to_string(::getpid());
    {
        Descriptor d{::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR)};
        if (d.fd < 0) return std::nullopt;
        ::fchmod(d.fd, S_IRUSR | S_IWUSR);
        // The bytes are flushed to disk before the file gets its final name, so that name does not
        // come to stand for a half-written key.
        bool escrito =
            ::write(d.fd, nueva.data(), nueva.size()) == static_cast<ssize_t>(nueva.size()) &&
            ::fsync(d.fd) == 0;
        if (!escrito) {
            ::unlink(temporal.c_str());
            return std::nullopt;
        }
    }
    std::error_code ec;
    // Unlike rename, link fails when the name already exists, so of two processes creating a key
    // at once only the first puts its own in place.
    if (::link(temporal.c_str(), ruta.c_str()) != 0) {
        // A damaged file is replaced; a good one written meanwhile by someone else wins.
        if (auto otra = leer_clave(ruta)) {
            ::unlink(temporal.c_str());
            // Returning the key already in place makes both processes seal with the one that will
            // be found later.
            return otra;
        }
        // Reached when the file there is unusable, or when link failed for another reason, such as
        // a file system without hard links.
        fs::rename(temporal, ruta, ec);
        if (ec) {
            ::unlink(temporal.c_str());
            return std::nullopt;
        }
        return nueva;
    }
    ::unlink(temporal.c_str());
    return nueva;
}

fs::path ruta_clave() {
    return rutas::de_datos(linux_::ARCHIVO_CLAVE);
}

}  // namespace

namespace linux_ {

std::optional<Clave> clave_de_archivo(const fs::path& ruta, bool crear) {
    if (auto c = leer_clave(ruta)) return c;
    if (!crear) return std::nullopt;
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, the open in `crear_clave`
    // fails and the caller gets nothing.
    if (ruta.has_parent_path()) fs::create_directories(ruta.parent_path(), ec);
    return crear_clave(ruta);
}

std::string sellar(const Clave& clave, const std::string& cabecera, const std::string& texto) {
    unsigned char nonce[LARGO_NONCE];
    // Each call draws a new nonce, because GCM loses its protection when one is used twice under
    // the same key. For that reason, sealing the same text twice gives different results.
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("no hay azar seguro");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the ciphertext is as long as the text.
    std::string cifrado(texto.size(), '\0');
    unsigned char tag[LARGO_TAG];
    int n = 0;
    // The order matters: the header goes in first, with a null output, so that it is authenticated
    // but not encrypted; then the text; and the tag can be asked for only after the final call.
    // The first failure skips the rest.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                                reinterpret_cast<const unsigned char*>(cabecera.data()),
                                static_cast<int>(cabecera.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cifrado.data()), &n,
                                reinterpret_cast<const unsigned char*>(texto.data()),
                                static_cast<int>(texto.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), nullptr, &n) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, LARGO_TAG, tag) == 1;
    if (!ok) throw std::runtime_error("no pude cifrar el secreto");
    return cabecera + std::string(reinterpret_cast<char*>(nonce), LARGO_NONCE) +
           std::string(reinterpret_cast<char*>(tag), LARGO_TAG) + cifrado;
}

std::optional<std::string> abrir(const Clave& clave, std::size_t largo_cabecera,
                                 const std::string& sellado) {
    // With the 2-byte header the least is 2 + 12 + 16 = 30 bytes, which is a sealed empty text.
    // Without this check the subtraction below would wrap around on shorter input.
    if (sellado.size() < largo_cabecera + LARGO_NONCE + LARGO_TAG) return std::nullopt;
    auto bytes = [&](std::size_t desde) {
        return reinterpret_cast<const unsigned char*>(sellado.data() + desde);
    };
    // With a 2-byte header the nonce takes bytes 2 to 13, the tag 14 to 29, and the ciphertext
    // starts at 30. This must mirror the order in which `sellar` joins them.
    std::size_t inicio = largo_cabecera + LARGO_NONCE + LARGO_TAG;
    std::string texto(sellado.size() - inicio, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    unsigned char tag[LARGO_TAG];
    std::copy(bytes(largo_cabecera + LARGO_NONCE), bytes(inicio), tag);
    int n = 0;
    // The header must be fed again exactly as it was sealed. The tag is set before the final call
    // because that call compares it; until then the decrypted bytes are unverified.
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave.data(),
                                 bytes(largo_cabecera)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(0),
                                static_cast<int>(largo_cabecera)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(texto.data()), &n,
                                bytes(inicio), static_cast<int>(texto.size())) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, LARGO_TAG, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), nullptr, &n) == 1;
    // A wrong key, a changed header or damaged data all end here, and the decrypted bytes are
    // dropped.
    if (!ok) return std::nullopt;
    return texto;
}

void usar_llavero(bool si) {
    llavero_permitido = si;
}

}  // namespace linux_

std::string proteger(const std::string& secreto) {
    char origen = EN_LLAVERO;
    std::optional<Clave> clave;
    if (llavero_permitido) clave = clave_de_llavero(true);
    // No usable keyring, or one switched off, leads to the key file, and the origin letter changes
    // along with it.
    if (!clave) {
        origen = EN_ARCHIVO;
        clave = linux_::clave_de_archivo(ruta_clave(), true);
    }
    if (!clave)
        throw std::runtime_error("No pude guardar la clave de proteccion en " +
                                 ruta_clave().string());
    // `sellar` authenticates these two bytes, so altering the version or the letter afterwards
    // makes `abrir` fail.
    std::string cabecera{static_cast<char>(VERSION), origen};
    std::string sellado = linux_::sellar(*clave, cabecera, secreto);
    OPENSSL_cleanse(clave->data(), clave->size());
    return a_base64(sellado);
}

std::string desproteger(const std::string& guardado) {
    try {
        auto sellado = de_base64(guardado);
        // Text that is not base64 or lacks the version byte is taken as never sealed and goes back
        // as it came.
        if (!sellado || sellado->size() < LARGO_CABECERA ||
            static_cast<unsigned char>((*sellado)[0]) != VERSION)
            return guardado;
        // An unknown origin letter leaves this empty. Both lookups pass false because a newly made
        // key could not open what an older one sealed.
        std::optional<Clave> clave;
        if ((*sellado)[1] == EN_LLAVERO)
            clave = clave_de_llavero(false);
        else if ((*sellado)[1] == EN_ARCHIVO)
            clave = linux_::clave_de_archivo(ruta_clave(), false);
        if (!clave) return guardado;
        auto texto = linux_::abrir(*clave, LARGO_CABECERA, *sellado);
        OPENSSL_cleanse(clave->data(), clave->size());
        // A failure returns the stored text itself, so the caller cannot tell it from a value that
        // was never sealed.
        return texto ? *texto : guardado;
    } catch (const std::exception&) {
        return guardado;
    }
}

}  // namespace proteccion
