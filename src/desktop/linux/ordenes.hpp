// Pure builders of the commands each Linux backend runs, and readers of what those commands
// print. Nothing here runs anything.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/linux/proceso.hpp"
#include "desktop/linux/sesion.hpp"

namespace ordenes {

namespace fs = std::filesystem;
using proceso::Argumentos;

// A command, and whether its failure may be ignored (a key older desktops lack).
struct Orden {
    Argumentos argv;
    bool opcional = false;
    bool operator==(const Orden&) const = default;
};

// "file://" and the path with every byte but unreserved ones and "/" percent-encoded, so the
// address carries no quote, blank or other character with a meaning to its reader.
std::string uri_de_archivo(const fs::path& ruta);

// GNOME-like and Cinnamon: image address (light and, on GNOME, dark), and fill the screen.
std::vector<Orden> gsettings(sesion::Tipo tipo, const fs::path& ruta);

// Reads back the picture key that `gsettings` set: its output is the value that the first of
// those commands set, when the setting was kept.
Argumentos gsettings_leer(sesion::Tipo tipo);

// X11 monitors: names from `xrandr --listmonitors`, in its order.
Argumentos xrandr_monitores();
std::vector<std::string> monitores_xrandr(const std::string& salida);

// feh: one file per monitor, in monitor order (one file fills every monitor).
Argumentos feh(const std::vector<fs::path>& rutas);

// KDE Plasma: scripts for plasmashell and the D-Bus call that runs one.
std::string guion_kde_pantallas();
// `pantalla`: the screen number, or nothing for every screen. Raises on a non-numeric screen.
std::string guion_kde_poner(const fs::path& ruta, const std::optional<std::string>& pantalla);
Argumentos dbus_kde(const std::string& guion);
// The text of a `dbus-send --print-reply` answer carrying one string, nothing otherwise.
std::optional<std::string> texto_dbus(const std::string& salida);
// Screen numbers printed by guion_kde_pantallas, blank-separated.
std::vector<std::string> pantallas_kde(const std::string& texto);

// XFCE: the properties of xfce4-desktop, the image properties of one monitor among them, and the
// commands that set them (creating the first workspace's when the monitor has none yet).
Argumentos xfconf_listar();
std::vector<std::string> propiedades_xfce(const std::string& listado, const std::string& monitor);
std::vector<Orden> xfconf_poner(const std::vector<std::string>& propiedades,
                                const std::string& monitor, const fs::path& ruta);

// sway: the active outputs and the command that sets one output ("*" for all). sway expands the
// image path like a shell would, so only paths made of plain characters may be handed to it.
Argumentos sway_salidas();
std::vector<std::string> salidas_sway(const std::string& json);
bool ruta_llana(const fs::path& ruta);
Argumentos sway_poner(const std::string& salida, const fs::path& ruta);

// The user's own program (see README): `--monitores`, `RUTA`, `RUTA MONITOR`.
Argumentos usuario_monitores(const fs::path& programa);
Argumentos usuario_poner(const fs::path& programa, const fs::path& ruta,
                         const std::optional<std::string>& monitor);
// One identifier per non-empty line.
std::vector<std::string> lineas(const std::string& salida);

}  // namespace ordenes
