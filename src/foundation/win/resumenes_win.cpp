/*
 * Computes MD5 and SHA-256 digests, Base64 text and random bytes through the system's own
 * cryptographic functions. Both digests share one helper, which writes into a buffer its caller
 * has sized for the algorithm. When the system refuses a call, the caller gets a
 * std::runtime_error.
 */
#include <windows.h>
// after windows.h
#include <bcrypt.h>
#include <wincrypt.h>

#include <cstdio>
#include <stdexcept>

#include "foundation/resumenes.hpp"

namespace resumenes {

namespace {

// One digest through CNG's algorithm provider; the digest's size is the algorithm's.
void digerir(LPCWSTR algoritmo, std::string_view s, unsigned char* d, ULONG largo) {
    // Both start null so that the clean-up can tell which were opened when the chain below stops
    // at its first failure.
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE h = nullptr;
    bool bien = BCryptOpenAlgorithmProvider(&alg, algoritmo, nullptr, 0) >= 0 &&
                BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0) >= 0 &&
                BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(s.data())),
                               static_cast<ULONG>(s.size()), 0) >= 0 &&
                BCryptFinishHash(h, d, largo, 0) >= 0;
    // The hash is released before its provider, and both before the throw, so a failure leaks no
    // handle.
    if (h) BCryptDestroyHash(h);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    if (!bien) throw std::runtime_error("El sistema no pudo calcular un resumen.");
}

}  // namespace

std::string md5_hex(std::string_view s) {
    unsigned char d[16];
    digerir(BCRYPT_MD5_ALGORITHM, s, d, sizeof d);
    std::string hex;
    // Room for two digits and the NUL that snprintf adds. "%02x" keeps a leading zero (10 gives
    // "0a"), so the text has 32 characters.
    char b[3];
    for (unsigned char c : d) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return hex;
}

std::array<unsigned char, 32> sha256(std::string_view s) {
    std::array<unsigned char, 32> d{};
    digerir(BCRYPT_SHA256_ALGORITHM, s, d.data(), static_cast<ULONG>(d.size()));
    return d;
}

std::string base64(const unsigned char* datos, std::size_t largo) {
    if (largo == 0) return {};
    const DWORD banderas = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD n = 0;
    // With no buffer the call only reports the size, terminating NUL included; the second call
    // sets `n` to the length without it. Three bytes give 5, then 4, and the final resize drops
    // the NUL.
    if (!CryptBinaryToStringA(datos, static_cast<DWORD>(largo), banderas, nullptr, &n))
        throw std::runtime_error("El sistema no pudo codificar en Base64.");
    std::string salida(n, '\0');
    if (!CryptBinaryToStringA(datos, static_cast<DWORD>(largo), banderas, salida.data(), &n))
        throw std::runtime_error("El sistema no pudo codificar en Base64.");
    salida.resize(n);
    return salida;
}

void azar_seguro(unsigned char* destino, std::size_t largo) {
    if (BCryptGenRandom(nullptr, destino, static_cast<ULONG>(largo),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0)
        throw std::runtime_error("No hay azar seguro en este sistema.");
}

}  // namespace resumenes
