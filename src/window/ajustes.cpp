/*
 * Converts between the configuration record and the values the window's controls hold. Reading
 * checks each key on its own, so one bad entry costs only that entry's default. Writing starts
 * from a copy of the loaded record, which is how keys the window does not know survive.
 * `para_escribir` is a separate last step, so the record in memory can keep a key that the file
 * must not receive. The monitor choice travels as text, and is checked against the monitors
 * present both when shown and when read back.
 */
#include "window/ajustes.hpp"

#include <cmath>

#include "foundation/claves.hpp"
#include "foundation/idiomas.hpp"

namespace app {

namespace {

// Nothing is converted: a number 1 or the text "true" gives the default.
bool booleano(const Config& cfg, const char* clave, bool defecto) {
    auto it = cfg.find(clave);
    return it != cfg.end() && it->is_boolean() ? it->get<bool>() : defecto;
}

// An empty text counts as a missing one.
std::string texto(const Config& cfg, const char* clave, const std::string& defecto) {
    auto it = cfg.find(clave);
    if (it == cfg.end() || !it->is_string() || it->get<std::string>().empty()) return defecto;
    return it->get<std::string>();
}

int minutos_de(const Config& cfg) {
    auto it = cfg.find("minutos_rotacion");
    if (it == cfg.end() || !it->is_number()) return 10;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return 10;
    // The spin box shows whole minutes within its range.
    const double entero = std::trunc(v);
    // The limits are applied while the value is still a double, because converting one outside
    // int's range is undefined. 12.9 gives 12, 0.5 truncates to 0 and gives 1, and 5000 gives
    // 1440.
    if (entero < MINUTOS_MIN) return MINUTOS_MIN;
    if (entero > MINUTOS_MAX) return MINUTOS_MAX;
    return static_cast<int>(entero);
}

// The area is taken whole or not at all: one bad number rejects all four. {0.2, 0.1, 0.2, 0.9} is
// refused because right must be greater than left.
Area area_de(const Config& cfg) {
    auto it = cfg.find("area");
    if (it == cfg.end() || !it->is_array() || it->size() != 4) return AREA_DE_FABRICA;
    Area a{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& v = (*it)[i];
        if (!v.is_number() || !std::isfinite(v.get<double>())) return AREA_DE_FABRICA;
        a[i] = v.get<double>();
    }
    // An area the editor could not show (inverted, or off the wallpaper) is not kept.
    if (!(a[0] >= 0 && a[1] >= 0 && a[2] <= 1 && a[3] <= 1 && a[2] > a[0] && a[3] > a[1]))
        return AREA_DE_FABRICA;
    return a;
}

// Keeps dragged fractions short in the file: 0.21437 becomes 2143.7, then 2144, then 0.2144.
double a_cuatro_decimales(double x) {
    return std::round(x * 10000.0) / 10000.0;
}

}  // namespace

std::string interrumpir_en_de(const Config& cfg) {
    auto it = cfg.find("interrumpir_en");
    if (it == cfg.end()) return "todos";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return "todos";
}

Ajustes leer_ajustes(const Config& cfg) {
    Ajustes a;
    auto modo = cfg.find("modo");
    // Only the exact text "rotacion" turns interrupting off; a missing or unknown mode leaves it
    // on.
    a.interrumpir = !(modo != cfg.end() && modo->is_string() && *modo == "rotacion");
    a.minutos = minutos_de(cfg);
    a.mostrar_titulo = booleano(cfg, "mostrar_titulo", true);
    a.por_monitor = booleano(cfg, "por_monitor", false);
    a.interrumpir_en = interrumpir_en_de(cfg);
    a.fuentes = texto(cfg, "fuentes", FUENTES_DE_FABRICA);
    a.color = texto(cfg, "color", COLOR_DE_FABRICA);
    a.area = area_de(cfg);
    a.idioma = texto(cfg, "idioma", "es");
    a.seleccion = seleccion_de(cfg);
    return a;
}

Config config_actual(const Config& cfg, const Ajustes& a, const std::string& interrumpir_en) {
    // A record that is not an object is replaced by an empty one, so the keys below can be set.
    Config r = cfg.is_object() ? cfg : Config::object();
    for (const char* obsoleta : {"periodo", "cantidad", "horas_actualizacion"}) r.erase(obsoleta);
    r["modo"] = a.interrumpir ? "rotacion_interrumpida" : "rotacion";
    r["minutos_rotacion"] = a.minutos;
    r["mostrar_titulo"] = a.mostrar_titulo;
    r["por_monitor"] = a.por_monitor;
    r["interrumpir_en"] = interrumpir_en;
    r["fuentes"] = a.fuentes;
    r["color"] = a.color;
    Config area = Config::array();
    for (double v : a.area) area.push_back(a_cuatro_decimales(v));
    r["area"] = area;
    r["idioma"] = a.idioma;
    r["incluidos"] = std::vector<std::string>(a.seleccion.begin(), a.seleccion.end());
    return r;
}

void restablecer(const Config& cfg, Ajustes& a) {
    a.seleccion = seleccion_de_fabrica(cfg);
    a.area = AREA_DE_FABRICA;
    a.fuentes = FUENTES_DE_FABRICA;
    a.color = COLOR_DE_FABRICA;
}

// The label is given `i + 1` and the value is `i`: the second monitor is numbered 2 and stored as
// "1".
std::vector<std::pair<std::string, std::string>> opciones_monitor(int monitores,
                                                                  const std::string& idioma) {
    std::vector<std::pair<std::string, std::string>> r;
    r.emplace_back(idiomas::t(idioma, "todos_monitores"), "todos");
    for (int i = 0; i < monitores; ++i)
        r.emplace_back(idiomas::t(idioma, "un_monitor", i + 1), std::to_string(i));
    return r;
}

int eleccion_inicial(const std::vector<std::pair<std::string, std::string>>& opciones,
                     const std::string& interrumpir_en) {
    for (std::size_t i = 0; i < opciones.size(); ++i)
        if (opciones[i].second == interrumpir_en) return static_cast<int>(i);
    return 0;
}

std::string donde_interrumpe(int monitores, bool hay_lista, const std::string& valor_mostrado) {
    if (monitores < 2 || !hay_lista) return "todos";
    for (const auto& [t, v] : opciones_monitor(monitores, "en"))
        if (v == valor_mostrado) return v;
    return "todos";
}

Config para_escribir(const Config& cfg) {
    Config r = cfg;
    const auto clave = r.find("api_key");
    // An `api_key` that is not a text is left as it is.
    if (clave != r.end() && clave->is_string()) {
        const std::string k = clave->get<std::string>();
        if (k.empty() || k == claves::LASTFM || k == claves::LASTFM_DE_EJEMPLO) r.erase(clave);
    }
    return r;
}

}  // namespace app
