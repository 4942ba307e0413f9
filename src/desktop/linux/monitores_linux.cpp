// Linux platform: the user's `poner_fondo` program or the running desktop's own mechanism.
#include "desktop/linux/fondos_linux.hpp"
#include "desktop/monitores_interno.hpp"

namespace monitores {

Plataforma plataforma_del_sistema() {
    fondos_linux::Opciones o;
    o.tipo = sesion::elegir(sesion::leer_entorno());
    return fondos_linux::plataforma(std::move(o));
}

}  // namespace monitores
