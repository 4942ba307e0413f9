// The picture a player gives for its track, read only from where it is safe to read: the web
// (through the program's HTTP layer and its ceiling on images) or a file of the user's own
// folders. A player names any address it likes, so everything else is refused with its reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace arte_del_reproductor {

// Why an address was not read: a fixed text naming what was wrong.
class Rechazo : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Largest picture read, in bytes: the same ceiling as any downloaded cover.
std::uintmax_t limite();

// The user's own folder (USERPROFILE, else HOME), or empty when neither is set.
std::filesystem::path casa();

// The file a "file://" address names (host empty or "localhost", percent-escapes decoded), once
// it is known to be readable: a regular file whose real path (symbolic links and ".." resolved)
// lies inside the real path of `casa`, of at most `limite` bytes by its size (a giant or sparse
// file is refused without reading it). Raises Rechazo otherwise.
std::filesystem::path archivo_permitido(const std::string& url, const std::filesystem::path& casa,
                                        std::uintmax_t limite);

// The "file://" address of a file (its absolute path, every byte but letters, digits, "-._~/:"
// escaped), which archivo_permitido reads back.
std::string direccion_de_archivo(const std::filesystem::path& ruta);

// The bytes at `url`: an "http://" or "https://" address through the HTTP layer (redirects to
// the web only, the image ceiling, an error status refused), or a file that archivo_permitido
// allows, read up to `limite` bytes. Raises Rechazo for anything else, including a failed
// download. The bytes are not looked at: decode them with the limits of any cover.
std::string leer(const std::string& url, const std::filesystem::path& casa, std::uintmax_t limite);

}  // namespace arte_del_reproductor
