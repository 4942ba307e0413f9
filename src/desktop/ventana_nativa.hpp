// What the window asks of the system's own window manager beyond the widget toolkit. Windows:
// the taskbar identity and the icon file's two sizes sent to the window's frame. On Linux the
// toolkit's window icon already carries every size and there is no taskbar identity, so these do
// nothing there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ventana_nativa {

// The process's application identity for the taskbar ("Fondalia.App"). Failures are ignored.
void fijar_identidad(const std::string& identidad);

// Loads the icon file at 32 x 32 and at 16 x 16 pixels and sends them to the native window
// `ventana` as its big and small icons, so that the taskbar and the title bar each use the size
// drawn for them. Returns whether both were set; failures change nothing.
bool poner_iconos(std::uintptr_t ventana, const std::filesystem::path& ico);

}  // namespace ventana_nativa
