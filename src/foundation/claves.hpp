// Keys fixed when the program is built.
#pragma once

#include <string>
#include <string_view>

namespace claves {

// The default Last.fm API key, used until the configuration names another. Set by the build
// (FONDALIA_LASTFM_KEY) so that no key lives in the source.
extern const char* const LASTFM;

// The placeholder that stands for the built-in key when the build names none: Last.fm refuses it.
inline constexpr const char* LASTFM_DE_EJEMPLO = "0123456789abcdef0123456789abcdef";

// Where a Last.fm API key is obtained.
inline constexpr const char* LASTFM_PEDIR_CLAVE = "https://www.last.fm/api/account/create";

// Whether `clave` can be a Last.fm API key: 32 hexadecimal characters, not the placeholder.
bool lastfm_usable(std::string_view clave);

// What a dry run says first when `clave` cannot be a Last.fm key (missing, the placeholder or
// malformed): what is wrong and where to get one. Empty when the key looks usable.
std::string aviso_clave_lastfm(std::string_view clave);

// The text of a Last.fm error reply ("Last.fm <code>: <message>"); an invalid (10) or suspended
// (26) key also says what to do about it.
std::string error_lastfm(const std::string& codigo, const std::string& mensaje);

}  // namespace claves
