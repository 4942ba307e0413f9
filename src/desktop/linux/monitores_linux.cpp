// Linux platform: the session's wallpaper backend (filled in below as backends land).
#include <stdexcept>

#include "desktop/monitores.hpp"

namespace monitores {

Plataforma plataforma_del_sistema() {
    Plataforma p;
    p.abrir = []() -> std::unique_ptr<Escritorio> {
        throw std::runtime_error("este escritorio no admite un fondo por monitor");
    };
    p.poner_fondo = [](const fs::path&) {
        throw std::runtime_error("no se poner el fondo en esta sesion");
    };
    return p;
}

}  // namespace monitores
