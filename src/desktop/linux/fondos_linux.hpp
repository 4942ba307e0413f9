// The Linux wallpaper backends behind the `monitores` interface: the user's own program when
// there is one, otherwise the one of the running desktop (see sesion.hpp).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "desktop/linux/proceso.hpp"
#include "desktop/linux/sesion.hpp"
#include "desktop/monitores.hpp"

namespace fondos_linux {

namespace fs = std::filesystem;

struct Opciones {
    sesion::Tipo tipo = sesion::Tipo::ninguno;
    proceso::Ejecutor ejecutar;
    // Where the user's override lives, checked at every operation (empty: the data folder's
    // "poner_fondo").
    fs::path programa_usuario;
    // What each X11 monitor shows, kept so that setting one monitor leaves the others as they
    // are (empty: the data folder's "fondos_x11.json").
    fs::path registro_x11;
    // Folder for plain-named links to images whose paths sway cannot take (empty: the data
    // folder's "enlaces", else the temporary folder).
    fs::path enlaces;
    // Why the desktop cannot be reached (empty: asked of the session's sockets, see alcance.hpp).
    std::function<std::optional<std::string>()> alcance;
};

monitores::Plataforma plataforma(Opciones o);

// `ruta` itself when sway can take it as it is, else a plain-named link to it in the data
// folder's "enlaces" (or the temporary folder). Raises when no link can be made.
fs::path ruta_para_sway(const fs::path& ruta);

}  // namespace fondos_linux
