// Giving the desktop back when the engine is removed. Windows: the slideshow script
// "aplicar_presentacion.ps1" beside the executable switches Windows' own slideshow back on.
// Linux: the wallpaper that was on before the engine first took the desktop over is put back,
// where the desktop lets us read it (GNOME, Cinnamon, XFCE, KDE Plasma, sway).
#pragma once

#include <string>

namespace escritorio_previo {

// Called when installing, before the first wallpaper of ours: remembers what the desktop shows
// unless it is already remembered or is one of our own wallpapers. Does nothing on Windows.
// Never raises.
void recordar();

// What giving back did.
struct Devuelto {
    std::string salida;   // the tool's trimmed output (or error text) for standard output
    std::string resumen;  // the end of the removal's log line, after "desinstalado, "
};

// Gives the desktop back; `minutos` is the slideshow's interval on Windows. Raises when the
// slideshow script cannot be run at all (PowerShell missing, over 120 seconds); a script that
// fails, or a wallpaper that cannot be put back, is reported in `salida` and `resumen`.
Devuelto devolver(int minutos);

}  // namespace escritorio_previo
