// Shortcuts to the program. Windows: shell links "Fondalia.lnk" in the Start menu's programs
// folder and in its Startup folder. Linux: freedesktop entries "fondalia.desktop" in the user's
// applications folder (menu) and autostart folder (start-up). Both point at the program's own
// executable, in its folder, with the icon file of the data folder when it exists; the start-up
// one passes "--bandeja". No operation raises: failures are false results.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace accesos {

namespace fs = std::filesystem;

// Where the two shortcuts live.
fs::path MENU_INICIO();
fs::path ARRANQUE();

// Whether the menu shortcut exists.
bool en_el_menu();
// Writes (or replaces) the menu shortcut; true when it exists afterwards.
bool poner_en_el_menu();

// Whether the start-up shortcut exists.
bool arranca_con_windows();
// `si` true writes the start-up shortcut, false deletes it (true also when there was none).
bool arrancar_con_windows(bool si);

// The start-up entry of the resident engine, for systems where it stands in for the scheduler
// (Linux without a user systemd): `programa` started with `argumentos` at log-in. Windows leaves
// this to the package's start-up task: there it does nothing and answers true.
bool motor_al_iniciar(bool si, const fs::path& programa,
                      const std::vector<std::string>& argumentos);
// Whether that entry exists (always false on Windows).
bool motor_inicia_solo();

}  // namespace accesos
