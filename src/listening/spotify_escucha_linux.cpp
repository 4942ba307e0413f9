// The listener's socket on Linux: the address may be reused once a previous listener is gone
// (TIME_WAIT), but a port that another socket is listening on still fails to bind.
#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify {

void opciones_de_socket(socket_t s) {
    int si = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
}

}  // namespace spotify
