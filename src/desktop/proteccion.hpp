// Per-user protection of a secret kept in the configuration file (the Spotify refresh token).
// One interface; the platform's implementation (win/ or linux/) is chosen by the build.
//
// Windows: DPAPI in the current user's scope. Linux: AES-256-GCM with a key held by the Secret
// Service when a keyring answers, else by a file in the data folder that only the user can read.
// Either way the stored text is Base64 and never holds the secret in the clear.
#pragma once

#include <string>

namespace proteccion {

// The secret, protected for the current user and encoded as Base64 text. Raises
// std::runtime_error when the platform cannot protect it.
std::string proteger(const std::string& secreto);

// The secret behind a text written by `proteger`. A text that does not decode or does not
// unprotect (for example a token written in the clear by hand) is returned as it stands.
// Never raises.
std::string desproteger(const std::string& guardado);

}  // namespace proteccion
