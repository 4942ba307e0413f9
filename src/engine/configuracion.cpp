#include "engine/configuracion.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/archivos.hpp"
#include "foundation/claves.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/numeros.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "listening/periodos.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;

bool falta(const Config& cfg, const char* clave) {
    return !cfg.contains(clave);
}

// Absent, null, or an empty text or list.
bool vacio(const Config& cfg, const char* clave) {
    auto it = cfg.find(clave);
    if (it == cfg.end() || it->is_null()) return true;
    if (it->is_string()) return it->get_ref<const std::string&>().empty();
    return (it->is_array() || it->is_object()) && it->empty();
}

void por_defecto(Config& cfg, const char* clave, Config valor) {
    if (falta(cfg, clave)) cfg[clave] = std::move(valor);
}

// Round half to even at 4 decimals on the exact binary value, as printf does it, whatever the
// process locale (with a decimal comma, strtod would read "0.2145" as 0).
double a_cuatro_decimales(double x) {
    return numeros::leer_decimal(numeros::fijo(x, 4)).value_or(x);
}

Config para_guardar(Config cfg) {
    for (const char* obsoleta : {"periodo", "cantidad", "horas_actualizacion"}) {
        cfg.erase(obsoleta);
    }
    if (auto it = cfg.find("area"); it != cfg.end() && it->is_array()) {
        for (auto& v : *it) {
            if (v.is_number_float()) v = a_cuatro_decimales(v.get<double>());
        }
    }
    if (auto it = cfg.find("incluidos"); it != cfg.end() && it->is_array()) {
        const bool textos =
            std::all_of(it->begin(), it->end(), [](const Config& v) { return v.is_string(); });
        if (textos) {
            auto lista = it->get<std::vector<std::string>>();
            std::sort(lista.begin(), lista.end());
            *it = lista;
        }
    }
    return cfg;
}

}  // namespace

Config cargar_config() {
    // A file that is there but does not parse would otherwise only show as "User not found";
    // said at every load, since a pass loads it once and the file stays as the user left it.
    Config cfg;
    std::string motivo;
    if (json_archivo::leer(rutas::CONFIG(), cfg, &motivo) == json_archivo::Lectura::ilegible)
        registro::registrar("config.json no se pudo leer (" + motivo +
                            "); uso los valores por defecto (el archivo queda como esta)");
    if (!cfg.is_object()) cfg = Config::object();
    // A file written by hand (as the README shows) may be readable by others: one that holds a
    // key or a token is restricted to its owner, as the window's save leaves it.
    if (!vacio(cfg, "api_key") || !vacio(cfg, "spotify_refresh"))
        archivos::solo_dueno(rutas::CONFIG());

    if (vacio(cfg, "api_key")) cfg["api_key"] = claves::LASTFM;
    por_defecto(cfg, "usuario", "");
    por_defecto(cfg, "minutos_rotacion", 10);
    por_defecto(cfg, "modo", "rotacion_interrumpida");

    // Older files said "ahora" for what is now the interrupted rotation.
    const Config& modo = cfg["modo"];
    if (modo != "rotacion" && modo != "rotacion_interrumpida") {
        cfg["modo"] = modo == "ahora" ? "rotacion_interrumpida" : "rotacion";
    }

    por_defecto(cfg, "mostrar_titulo", true);
    por_defecto(cfg, "idioma", "es");
    por_defecto(cfg, "color", "violeta");
    por_defecto(cfg, "servicio", "lastfm");
    por_defecto(cfg, "por_monitor", false);
    por_defecto(cfg, "interrumpir_en", "todos");
    por_defecto(cfg, "area", AREA_DE_FABRICA);

    if (vacio(cfg, "fuentes")) cfg["fuentes"] = "segoe";
    if (vacio(cfg, "incluidos")) cfg["incluidos"] = lastfm_datos::predeterminados();
    return cfg;
}

void guardar_config(const Config& cfg) {
    const fs::path destino = rutas::CONFIG();
    archivos::crear_carpetas(destino.parent_path());
    try {
        archivos::escribir(destino, json_archivo::texto(para_guardar(cfg)) + "\n");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("no pude guardar la configuracion: ") + e.what());
    }
}

}  // namespace now_playing
