// What the window does with the engine's life, without any widget: Apply, change now, the
// engine-state refresh and turning the engine off. The engine operations come in through
// `VidaDelMotor`, which the product binds to the engine library and tests to a recording fake.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/config.hpp"

namespace app {

namespace fs = std::filesystem;

struct VidaDelMotor {
    std::function<bool()> activo;  // is the engine on (schedule registered, or resident running)
    // Registers again a schedule that starts another executable; true when it did so.
    std::function<bool()> reparar;
    std::function<void(const Config&)> instalar;  // raises with the message to show
    std::function<void(const Config&)> desinstalar;
    std::function<void(const Config&)> pasada;             // one engine pass
    std::function<std::optional<fs::path>()> ultima_ruta;  // the state's `ultima_ruta`
    std::function<void()> borrar_estado;                   // deletes the state file if it exists
    // Waits until no pass runs (in any process) and keeps passes from starting while the
    // returned holder lives.
    std::function<std::shared_ptr<void>()> esperar_pasada;
};

// The product's engine life (engine library, state file).
VidaDelMotor vida_del_motor();

// The engine-state widgets after a refresh: catalogue keys and whether the turn-off entry works.
struct EstadoDelMotor {
    bool activo = false;
    bool reparada = false;  // the schedule was registered again: status text `tarea_reparada`
    std::string linea;      // `revisa_cada` or `tarea_inactiva`
    std::string boton;      // `aplicar` or `activar`
    bool apagar_habilitado = false;
};

// Asks whether the engine is on and, when it is, repairs a schedule that starts another
// executable. Failures of the question count as off; failures of the repair are ignored.
EstadoDelMotor refrescar_tarea(const VidaDelMotor& vida);

// A job for the worker thread: returns the path of the wallpaper now on, when the state names one.
using TrabajoMotor = std::function<std::optional<fs::path>()>;

// Apply. With nothing selected nothing is touched and nothing is returned (the window shows
// `nada_marcado`). Otherwise the returned job, on the worker thread, first waits for a pass in
// flight (whose wallpaper, made with the old settings, would otherwise land after Apply's and
// re-create what Apply deleted), then deletes the generated wallpapers, saves `cfg` with `guardar`
// (a failure raises and stops Apply there) and deletes the state file, and only then installs the
// engine when it is off, or runs one pass when it is on. That pass is the only first pass: a
// scheduled one that starts meanwhile waits for it and finds the state it wrote.
std::optional<TrabajoMotor> aplicar(const Config& cfg, const VidaDelMotor& vida,
                                    const std::function<void(const Config&)>& guardar);

// Change now: the job deletes the state file and runs one pass with `cfg` (the settings shown,
// not saved).
TrabajoMotor cambiar_ya(const Config& cfg, const VidaDelMotor& vida);

// The status after Apply (`guardo`: the settings were saved) or change now: `aplicado` with the
// file's name when the path came back and the file exists (then the preview paints it). Otherwise
// the pass set no wallpaper (the state file was deleted before it): `guardado_sin_fondo` after
// Apply, `sin_cambio` after change now.
struct Aplicado {
    std::optional<fs::path> pintar;
    std::string estado;
};
Aplicado tras_aplicar(const std::optional<fs::path>& ruta, const std::string& idioma, bool guardo);

// Turning off after the user said yes: uninstalls the engine with `cfg` (not saved), then offers
// to delete the generated wallpapers when they add up to a megabyte or more (`preguntar` gets the
// megabytes and answers yes or no). Returns the masked failure text when either step failed.
std::optional<std::string> apagar(const Config& cfg, const VidaDelMotor& vida,
                                  const std::function<bool(long long megas)>& preguntar);

}  // namespace app
