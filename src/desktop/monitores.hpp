// Setting the wallpaper on the whole desktop or monitor by monitor. One interface; the platform's
// implementation (win/ or linux/) is chosen by the build.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace monitores {

namespace fs = std::filesystem;

// The platform's desktop-wallpaper object, open for the length of one operation (`_Escritorio`).
class Escritorio {
  public:
    virtual ~Escritorio() = default;
    // Monitor count; 0 when the system cannot tell.
    virtual int cuantos() = 0;
    // Monitor identifiers in the system's order; failed or empty entries are skipped.
    virtual std::vector<std::string> identificadores() = 0;
    // Sets the image on one monitor, or on every monitor when `identificador` is empty.
    // Raises "SetWallpaper fallo (0x%08x)" (or the platform's equivalent text) on failure.
    virtual void poner(const fs::path& ruta, const std::optional<std::string>& identificador) = 0;
    // Releases the object; a second call does nothing.
    virtual void cerrar() = 0;
};

// The platform behind the module-level operations. Tests and the window may replace it.
struct Plataforma {
    // Opens a desktop object; raises "no pude crear IDesktopWallpaper (0x%08x)" when it cannot.
    std::function<std::unique_ptr<Escritorio>()> abrir;
    // Sets one image on the whole desktop; raises with the system's error on failure.
    std::function<void(const fs::path&)> poner_fondo;
    // Why the desktop cannot be reached now (no session, its display or bus gone); nothing when
    // it can. Empty: always reachable.
    std::function<std::optional<std::string>()> inalcanzable;
};

// Replaces the platform for this process (test doubles); `restablecer` brings back the system's.
void usar(Plataforma p);
void restablecer();

// Why a wallpaper cannot be set now, asked before any work that leads to one; nothing when it can.
std::optional<std::string> inalcanzable();

// Whole desktop: the path is made absolute first. Raises on failure.
void poner_fondo(const fs::path& ruta);

// Monitor count; any failure at all gives 0.
int cuantos();

// One image per monitor, round-robin over `rutas`, leaving the monitor at index `salvo` untouched
// ("todos" or nothing: none). Returns how many monitors changed. Raises what the object raises.
int poner_en_cada_uno(const std::vector<fs::path>& rutas, const std::optional<std::string>& salvo);

// Pure: the monitor that `poner_en_uno` uses for `posicion` among `monitores` (at least one): the
// first for a negative position, the last for one beyond the list.
std::size_t posicion_usada(long long posicion, std::size_t monitores);

// One image on one monitor, with one desktop object: the monitor at `posicion` of the system's
// list, or the last one when `posicion` lies beyond it. Returns the position used. Raises when
// the object cannot be made, no monitor is listed, or the setting fails.
int poner_en_uno(const fs::path& ruta, long long posicion);

}  // namespace monitores
