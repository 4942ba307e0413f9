// Reading and putting back the wallpaper a desktop showed before ours, for the desktops that keep
// it somewhere we can read: KDE Plasma (its scripting interface) and sway (its loaded
// configuration). Pure: builds the scripts and commands, reads what they print; runs nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/linux/proceso.hpp"

namespace fondo_previo {

// One Plasma desktop: its screen, its wallpaper plugin and, for the image plugin, the image's
// address ("file:///…"; empty for plugins without one).
struct Plasma {
    int pantalla = 0;
    std::string plugin;
    std::string imagen;
    bool operator==(const Plasma&) const = default;
};

// A script that prints, as JSON, every desktop placed on a screen.
std::string guion_kde_leer();
// What that script printed; desktops with a malformed entry are left out.
std::vector<Plasma> plasma_leido(const std::string& texto);
// The script that puts one desktop back. Raises on a plugin name that is not a plain identifier.
std::string guion_kde_devolver(const Plasma& p);

// One `output … bg …` of sway's configuration: the output name ("*" for all), the image file as
// written there, its mode and, for "solid_color" or a fill colour, the colour.
struct Sway {
    std::string salida;
    std::string archivo;
    std::string modo = "fill";
    std::string color;
    bool operator==(const Sway&) const = default;
};

proceso::Argumentos sway_configuracion();
// The backgrounds of the configuration sway loaded (the JSON reply of `get_config`); a later line
// for the same output wins, as it does in sway.
std::vector<Sway> sways_leidos(const std::string& respuesta);
// The file with a leading "~/" or "$HOME/" made absolute against `casa`.
std::string expandir_casa(const std::string& archivo, const std::string& casa);
// The command that puts one output's background back; `archivo` must already be a path sway
// takes as it is (see ordenes::ruta_llana), except for a solid colour. Raises on values that
// could break out of the command.
proceso::Argumentos sway_devolver(const Sway& s, const std::string& archivo);

}  // namespace fondo_previo
