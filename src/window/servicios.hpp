// What the window asks of the rest of the program and of the desktop, gathered in one record so
// that tests can stand in for the system (monitors, shortcuts, browser, renderers, threads, boxes).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "foundation/config.hpp"

#include "window/cola.hpp"
#include "window/cuentas.hpp"
#include "window/vida_motor.hpp"

class QWidget;

namespace app {

// Progress of a render: (step, number of steps, name).
using Avisar = std::function<void(int, int, const std::string&)>;

enum class Caja { informacion, error, pregunta };

struct Servicios {
    // Monitor count; 0 when asking fails.
    std::function<int()> monitores;
    // Whether the start-up shortcut exists; nothing when asking fails.
    std::function<std::optional<bool>()> arranca_con_windows;
    // Creates (true) or removes (false) the start-up shortcut; false on failure.
    std::function<bool(bool)> arrancar_con_windows;
    // Makes sure the Start-menu shortcut exists (run on its own thread at start; failures ignored).
    std::function<void()> asegurar_acceso;
    // Opens an address in the default browser.
    std::function<void(const std::string&)> abrir_web;
    // Renders (or reuses) the summary wallpaper of a rotation item key; nothing without data.
    std::function<std::optional<std::filesystem::path>(const Config&, const std::string& clave,
                                                       const Avisar&)>
        generar;
    // The user's top album of all time as (artist, album); nothing when there is none.
    std::function<std::optional<std::pair<std::string, std::string>>(const Config&)> top_disco;
    // The engine's life: whether it is on, install, remove, one pass, the state file.
    VidaDelMotor vida;
    // The Spotify side of a sign-in.
    SpotifyEntrada spotify;
    // An input dialog owned by the window: title, prompt, initial text; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string&, const std::string&,
                                             const std::string&)>
        pedir_texto;
    // The Last.fm key dialog owned by the window; its link to the page where a key is made opens
    // with the function given.
    std::function<std::optional<std::string>(const PedidoDeClave&,
                                             const std::function<void(const std::string&)>&)>
        pedir_clave;
    // Starts a job's thread, and the sample search's thread.
    Lanzador lanzar;
    // A tray notification (title, text); when empty the window's own tray icon shows it.
    std::function<void(const std::string&, const std::string&)> notificar;
    // A message box; for a question, whether the user said yes.
    std::function<bool(Caja, const std::string& titulo, const std::string& texto)> caja;
};

// The window that owns every dialog and box: the configuration window, also while it is hidden;
// the active window only when there is no configuration window.
QWidget* duenio_de_dialogos();

// The real program: the engine's renderers and listening data, the desktop's monitors and
// browser, detached threads and modal boxes.
Servicios servicios_del_sistema();

}  // namespace app
