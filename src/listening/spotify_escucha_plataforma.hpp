// The platform half of the sign-in listener (spotify_escucha_linux.cpp, spotify_escucha_win.cpp);
// internal to listening.
#pragma once

#include <httplib.h>

namespace spotify {

// Sets the listening socket's options before it binds.
void opciones_de_socket(socket_t s);

}  // namespace spotify
