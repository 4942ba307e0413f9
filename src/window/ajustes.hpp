// The settings the window's controls hold, read from the configuration record and turned back
// into the record the window writes. No widgets here: the controls only copy these values.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config.hpp"
#include "window/rejilla.hpp"

namespace app {

// Left, top, right, bottom as fractions of the wallpaper.
using Area = std::array<double, 4>;

inline constexpr Area AREA_DE_FABRICA = {0.214, 0.075, 0.977, 0.838};
inline constexpr const char* FUENTES_DE_FABRICA = "segoe";
inline constexpr const char* COLOR_DE_FABRICA = "violeta";
inline constexpr int MINUTOS_MIN = 1;
inline constexpr int MINUTOS_MAX = 1440;

struct Ajustes {
    bool interrumpir = true;
    int minutos = 10;
    bool mostrar_titulo = true;
    bool por_monitor = false;
    std::string interrumpir_en = "todos";  // "todos" or a monitor index, as text
    std::string fuentes = FUENTES_DE_FABRICA;
    std::string color = COLOR_DE_FABRICA;
    Area area = AREA_DE_FABRICA;
    std::string idioma = "es";
    Seleccion seleccion;
};

// The settings of a record. A key of the wrong type, or with a value the window cannot show,
// gives that key's default; the selection is reduced to what the grid offers and the service
// can give.
Ajustes leer_ajustes(const Config& cfg);

// The record to write: `cfg` with the keys `periodo`, `cantidad` and `horas_actualizacion`
// dropped and the window's settings put in; every other key stays where it was.
// `interrumpir_en` is the monitor choice (see `donde_interrumpe`).
Config config_actual(const Config& cfg, const Ajustes& a, const std::string& interrumpir_en);

// What reaches config.json of a record: `api_key` only when it is the user's own key. The
// built-in key and the placeholder are what the loader gives a record without one, so writing them
// would only make a later build's real built-in key lose to a stale copy.
Config para_escribir(const Config& cfg);

// Reset: the factory selection (the part the service can give), area, typeface set and colour.
// Interval, interrupt, title, per-monitor and language stay.
void restablecer(const Config& cfg, Ajustes& a);

// The monitor drop-down's choices for `monitores` monitors: (text, value) pairs, all monitors
// first ("todos"), then one per monitor ("0", "1", ...).
std::vector<std::pair<std::string, std::string>> opciones_monitor(int monitores,
                                                                  const std::string& idioma);

// Which choice to show for a stored `interrumpir_en` value: its position, the first when none
// matches.
int eleccion_inicial(const std::vector<std::pair<std::string, std::string>>& opciones,
                     const std::string& interrumpir_en);

// The value for `interrumpir_en`: "todos" with fewer than two monitors or no drop-down list;
// otherwise the value behind the shown choice (read from the choice itself, not found again by its
// text, which a language change has already made different), "todos" when it names no monitor.
std::string donde_interrumpe(int monitores, bool hay_lista, const std::string& valor_mostrado);

// `interrumpir_en` of a record as text: a whole number as its digits, a text as it is, anything
// else "todos".
std::string interrumpir_en_de(const Config& cfg);

}  // namespace app
