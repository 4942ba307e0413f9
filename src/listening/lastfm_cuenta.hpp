// The account check of the window's Last.fm sign-in: does Last.fm know this user with this key?
// The answer keeps apart the faults the user must act on differently: a name Last.fm does not
// know, a key Last.fm refuses, and a Last.fm that could not be asked.
#pragma once

#include <string>

namespace lastfm_datos {

enum class Cuenta {
    existe,           // the user exists (and so the key works)
    no_existe,        // error 6: no such user
    clave_rechazada,  // error 10 (invalid key) or 26 (suspended key)
    inalcanzable,     // no answer, an answer that is not Last.fm's JSON, or another error
};

struct Comprobacion {
    Cuenta que = Cuenta::inalcanzable;
    // For `inalcanzable`: what went wrong, short and with keys masked ("HTTP 503", the network
    // failure, "Last.fm 11: Service Offline"). Empty otherwise.
    std::string detalle;
};

// `user.getinfo` for `usuario` with `api_key` at the Last.fm endpoint, 20 seconds at most, the
// reply read as JSON whatever its status. Never raises.
Comprobacion comprobar_cuenta(const std::string& usuario, const std::string& api_key);

}  // namespace lastfm_datos
