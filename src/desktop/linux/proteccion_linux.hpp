// Pieces of the Linux secret protection that tests look at directly.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace proteccion::linux_ {

using Clave = std::array<unsigned char, 32>;

// Name of the key file in the data folder, used when no keyring answers.
inline constexpr const char* ARCHIVO_CLAVE = "clave_proteccion.bin";

// The key kept in `ruta`. With `crear`, a missing or damaged file is replaced by a new random key
// written with mode 0600; a file readable by others is narrowed to 0600. Without `crear`, nothing
// is written and a missing or damaged file gives nothing.
std::optional<Clave> clave_de_archivo(const std::filesystem::path& ruta, bool crear);

// AES-256-GCM. The result holds the header bytes (authenticated), the 12-byte nonce, the 16-byte
// tag and the ciphertext. `abrir` gives nothing when the data was not sealed with that key.
std::string sellar(const Clave& clave, const std::string& cabecera, const std::string& texto);
std::optional<std::string> abrir(const Clave& clave, std::size_t largo_cabecera,
                                 const std::string& sellado);

// Whether `proteger` may ask the Secret Service (on by default; tests turn it off so that the
// key file is used whatever the machine runs).
void usar_llavero(bool si);

}  // namespace proteccion::linux_
