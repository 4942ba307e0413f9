/*
 * Drives the engine through the functions of VidaDelMotor. Apply and change now are returned as
 * jobs to be run later, and both delete the state file before a pass, so that a path read
 * afterwards comes from a state written since. tras_aplicar turns that path into the status to
 * show.
 */
#include "window/vida_motor.hpp"

#include <exception>
#include <system_error>

#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "window/limpieza.hpp"

namespace app {

EstadoDelMotor refrescar_tarea(const VidaDelMotor& vida) {
    EstadoDelMotor e;
    try {
        e.activo = vida.activo();
    } catch (const std::exception&) {
        e.activo = false;
    }
    // The repair has its own try block, so its failure leaves the engine shown as on.
    if (e.activo) {
        try {
            e.reparada = vida.reparar();
        } catch (const std::exception&) {
            e.reparada = false;
        }
    }
    e.linea = e.activo ? "revisa_cada" : "tarea_inactiva";
    e.boton = e.activo ? "aplicar" : "activar";
    e.apagar_habilitado = e.activo;
    return e;
}

std::optional<TrabajoMotor> aplicar(const Config& cfg, const VidaDelMotor& vida,
                                    const std::function<void(const Config&)>& guardar) {
    const auto incluidos = cfg.find("incluidos");
    if (incluidos == cfg.end() || !incluidos->is_array() || incluidos->empty()) return std::nullopt;
    // Captures copies, because the job runs later on another thread, when the caller's arguments
    // may be gone.
    return TrabajoMotor([cfg, vida, guardar]() -> std::optional<fs::path> {
        {
            // The inner block releases this holder before the pass below. Held any longer, it
            // would keep out the very pass this job starts. When esperar_pasada is empty there is
            // no wait.
            const auto turno = vida.esperar_pasada ? vida.esperar_pasada() : nullptr;
            borrar_fondos(carpetas_de_fondos());
            guardar(cfg);
            vida.borrar_estado();
        }
        // Asked when the job runs, so a change since the click is taken into account.
        if (vida.activo())
            vida.pasada(cfg);
        else
            vida.instalar(cfg);
        return vida.ultima_ruta();
    });
}

TrabajoMotor cambiar_ya(const Config& cfg, const VidaDelMotor& vida) {
    return [cfg, vida]() -> std::optional<fs::path> {
        vida.borrar_estado();
        vida.pasada(cfg);
        return vida.ultima_ruta();
    };
}

Aplicado tras_aplicar(const std::optional<fs::path>& ruta, const std::string& idioma, bool guardo) {
    std::error_code ec;
    // The error code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    if (ruta && !ruta->empty() && fs::is_regular_file(*ruta, ec))
        return {*ruta, idiomas::t(idioma, "aplicado", ruta->filename().string())};
    // The state file was deleted before the pass, so no path means the pass set nothing.
    return {std::nullopt, idiomas::t(idioma, guardo ? "guardado_sin_fondo" : "sin_cambio")};
}

std::optional<std::string> apagar(const Config& cfg, const VidaDelMotor& vida,
                                  const std::function<bool(long long megas)>& preguntar) {
    try {
        vida.desinstalar(cfg);
        // The same list is measured and deleted. Uninstalling comes first: if it throws, no
        // question is asked and no wallpaper is deleted.
        const auto carpetas = carpetas_de_fondos();
        if (const auto megas = megas_a_ofrecer(bytes_de_fondos(carpetas));
            megas && preguntar(*megas))
            borrar_fondos(carpetas);
    } catch (const std::exception& e) {
        return registro::sin_secretos(e.what());
    }
    return std::nullopt;
}

}  // namespace app
