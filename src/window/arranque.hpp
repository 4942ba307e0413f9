// How the start-up entry is named on this system: "Start with Windows" on Windows, "Start at
// log-in" where the entry is the desktop session's autostart.
#pragma once

namespace app {

// Catalogue keys of the check box and of the status texts after ticking and unticking it.
struct TextosDeArranque {
    const char* casilla;
    const char* si;
    const char* no;
};
TextosDeArranque textos_de_arranque();

}  // namespace app
