// The listener's socket on Windows: exclusive use of the address. There SO_REUSEADDR would let
// the bind succeed on a port that another program listens on (and steal its connections), so a
// busy port 8888 must fail here as it does on Linux.
#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify {

void opciones_de_socket(socket_t s) {
    BOOL si = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&si), sizeof si);
}

}  // namespace spotify
