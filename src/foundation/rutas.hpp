// Every folder and file that Fondalia reads or writes is named here and nowhere else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rutas {

namespace fs = std::filesystem;

inline constexpr const char* NOMBRE = "Fondalia";

// The locations of one process, fixed once computed.
struct Ubicaciones {
    fs::path PROGRAMA;  // folder of the running executable
    fs::path DATOS;     // configuration, caches, state and log
    bool PORTABLE = false;
    fs::path AHORA;    // now-playing wallpapers
    fs::path RESUMEN;  // summary wallpapers
    fs::path CURADOS;  // wallpapers the user puts there; only read
    fs::path CONFIG;
    fs::path ESTADO;
    fs::path LOG;
    fs::path CACHE_TAPAS;  // downloaded covers and photos
};

// What the mode choice reads from the process environment.
struct Entorno {
    std::optional<std::string> appdata;        // APPDATA
    std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME (Linux only)
    bool windows = false;                      // platform rules for the data folder
    // Windows without APPDATA: the roaming application-data folder the system reports.
    std::optional<fs::path> appdata_del_sistema;
};

// Pure: the locations for a program folder, an environment and a home folder. Looks only at
// whether the marker files `portable.txt` and `config.json` exist in `programa`.
Ubicaciones calcular(const fs::path& programa, const Entorno& entorno, const fs::path& home);

// Creates DATOS, AHORA, RESUMEN and CACHE_TAPAS (with parents); failures are ignored.
void asegurar(const Ubicaciones& u);

// The process-wide locations: computed (and folders assured) on first use, then constant.
const Ubicaciones& actuales();

// Replaces the process-wide locations (tests and the sample demo use a temporary folder).
// Folders are assured. Not meant to be called while other threads read the locations.
void fijar(const Ubicaciones& u);

// Locations computed for a data folder and a picture root of our choosing (tests, demos).
Ubicaciones en_carpeta(const fs::path& datos, const fs::path& raiz_fondos);

// The folder of the running executable, computed without choosing a mode or creating folders
// (for tools that only read what ships beside the program).
fs::path carpeta_del_programa();

// DATOS/nombre: every cache file is named through this.
fs::path de_datos(const std::string& nombre);

inline const fs::path& DATOS() {
    return actuales().DATOS;
}
inline const fs::path& AHORA() {
    return actuales().AHORA;
}
inline const fs::path& RESUMEN() {
    return actuales().RESUMEN;
}
inline const fs::path& CURADOS() {
    return actuales().CURADOS;
}
inline const fs::path& CONFIG() {
    return actuales().CONFIG;
}
inline const fs::path& ESTADO() {
    return actuales().ESTADO;
}
inline const fs::path& LOG() {
    return actuales().LOG;
}
inline const fs::path& CACHE_TAPAS() {
    return actuales().CACHE_TAPAS;
}
inline const fs::path& PROGRAMA() {
    return actuales().PROGRAMA;
}
inline bool PORTABLE() {
    return actuales().PORTABLE;
}

}  // namespace rutas
