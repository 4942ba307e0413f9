// On Linux the listener is the systemd user unit that the timer brings up and takes down with it
// (see tarea_linux.cpp), and the unit keeps one listener per user: nothing to do here.
#include "desktop/escucha.hpp"

namespace escucha {

std::string donde() {
    return "fondalia-escucha.service";
}

std::string linea(const fs::path& programa) {
    return "\"" + programa.string() + "\" --escuchar";
}

bool al_iniciar(bool, const fs::path&) {
    return true;
}

std::optional<std::string> al_iniciar_sesion() {
    return std::nullopt;
}

bool hay_una_corriendo() {
    return false;
}

bool arrancar(const fs::path&) {
    return true;
}

Parada parar(int) {
    return Parada::ninguna;
}

bool reservar(std::function<void()>) {
    return true;
}

}  // namespace escucha
