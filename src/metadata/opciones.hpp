// Options shared by every request of this subsystem: the product User-Agent and a time-out.
#pragma once

#include "net/http.hpp"

namespace peticiones {

inline http::Opciones opciones(double tiempo_s) {
    http::Opciones o;
    o.cabeceras = {{"User-Agent", http::agente_producto()}};
    o.tiempo_s = tiempo_s;
    return o;
}

}  // namespace peticiones
