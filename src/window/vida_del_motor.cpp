// The product's engine life: the window's engine operations bound to the engine library.
#include <system_error>

#include "engine/instalacion.hpp"
#include "engine/now_playing.hpp"
#include "foundation/archivos.hpp"
#include "window/vida_motor.hpp"

namespace app {

// The lambdas capture nothing and query the engine at each call, so copies of the record can be
// kept in jobs and still see the current state.
VidaDelMotor vida_del_motor() {
    VidaDelMotor v;
    v.activo = [] { return now_playing::motor_activo(); };
    v.reparar = [] { return now_playing::reparar_tarea(); };
    v.instalar = [](const Config& cfg) { now_playing::instalar(cfg); };
    v.desinstalar = [](const Config& cfg) { now_playing::desinstalar(cfg); };
    v.pasada = [](const Config& cfg) { now_playing::una_vez(cfg); };
    v.ultima_ruta = []() -> std::optional<fs::path> {
        const auto estado = now_playing::leer_estado();
        const auto ruta = estado.find("ultima_ruta");
        // A state without the key, or with a value that is not text, counts as no path.
        if (ruta == estado.end() || !ruta->is_string()) return std::nullopt;
        const std::string texto = ruta->get<std::string>();
        // Goes through u8string so that the bytes are read as UTF-8; a path built from a plain
        // char string on Windows would use the system code page.
        return fs::path(std::u8string(texto.begin(), texto.end()));
    };
    v.borrar_estado = [] {
        // With an error code remove does not throw, and a file that is already gone is not an
        // error.
        std::error_code ec;
        fs::remove(now_playing::ESTADO(), ec);
    };
    v.esperar_pasada = []() -> std::shared_ptr<void> {
        // The shared_ptr<void> hides the lock's type but keeps its deleter, so dropping the last
        // copy destroys the Exclusivo.
        return std::make_shared<archivos::Exclusivo>(now_playing::PASADA());
    };
    return v;
}

}  // namespace app
