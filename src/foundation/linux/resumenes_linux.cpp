/*
 * Wraps OpenSSL for digests, Base64 text and random bytes; a failed random draw raises an
 * exception, so the caller never goes on with an unfilled buffer.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

#include "foundation/resumenes.hpp"

namespace resumenes {

std::string md5_hex(std::string_view s) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    std::string hex;
    char b[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        hex += b;
    }
    return hex;
}

std::array<unsigned char, 32> sha256(std::string_view s) {
    std::array<unsigned char, 32> d{};
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), d.data(), &n, EVP_sha256(), nullptr);
    return d;
}

std::string base64(const unsigned char* datos, std::size_t largo) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // appends: 5 bytes reserve 4 * 2 + 1 = 9, and the resize below keeps the 8 written.
    std::string salida(4 * ((largo + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(salida.data()), datos,
                            static_cast<int>(largo));
    salida.resize(static_cast<std::size_t>(n));
    return salida;
}

void azar_seguro(unsigned char* destino, std::size_t largo) {
    if (RAND_bytes(destino, static_cast<int>(largo)) != 1)
        throw std::runtime_error("No hay azar seguro en este sistema.");
}

}  // namespace resumenes
