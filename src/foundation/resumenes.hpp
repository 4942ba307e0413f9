// Digests, Base64 and secure random bytes, from the system's own cryptography: OpenSSL on Linux,
// CNG (bcrypt) and CryptoAPI on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace resumenes {

// The MD5 digest of `s` as 32 lower-case hexadecimal digits (names of cached files; not security).
std::string md5_hex(std::string_view s);

// The SHA-256 digest of `s`.
std::array<unsigned char, 32> sha256(std::string_view s);

// Standard Base64 (RFC 4648 section 4) of `largo` bytes, with "=" padding.
std::string base64(const unsigned char* datos, std::size_t largo);

// Fills `destino` with `largo` bytes from the system's secure random source. Raises
// std::runtime_error when the source fails.
void azar_seguro(unsigned char* destino, std::size_t largo);

}  // namespace resumenes
