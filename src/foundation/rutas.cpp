/*
 * Decides where the process keeps its data and its wallpapers. `calcular` picks the data folder
 * from marker files and the environment, and `completar` derives the remaining paths from it and
 * from the picture root. `actuales` does this once, under a lock, and creates the folders, while
 * `fijar` puts another set in force. Both store their set in a list that is never emptied, and a
 * pointer marks the current one.
 */
#include "foundation/rutas.hpp"

#include "foundation/archivos.hpp"
#include "foundation/carpetas_del_sistema.hpp"

#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>

namespace rutas {

namespace {

bool existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

std::optional<std::string> variable(const char* nombre) {
    const char* v = std::getenv(nombre);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

// An empty variable counts as unset. The working folder is the last resort, so the result then
// depends on where the process was started.
fs::path carpeta_personal() {
    if (auto h = variable("USERPROFILE"); h && !h->empty()) return *h;
    if (auto h = variable("HOME"); h && !h->empty()) return *h;
    return fs::current_path();
}

Ubicaciones completar(Ubicaciones u, const fs::path& raiz_fondos) {
    const fs::path base = raiz_fondos / NOMBRE;
    u.AHORA = base / "sonando";
    u.RESUMEN = base / "resumen";
    u.CURADOS = base / "curados";
    u.CONFIG = u.DATOS / "config.json";
    u.ESTADO = u.DATOS / "estado_now_playing.json";
    u.LOG = u.DATOS / "now_playing.log";
    u.CACHE_TAPAS = u.DATOS / "cache";
    return u;
}

std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

// Earlier values stay alive after `fijar`, so references handed out never dangle.
std::list<Ubicaciones>& guardadas() {
    static std::list<Ubicaciones> l;
    return l;
}

const Ubicaciones*& vigentes() {
    static const Ubicaciones* u = nullptr;
    return u;
}

}  // namespace

Ubicaciones calcular(const fs::path& programa, const Entorno& entorno, const fs::path& home) {
    Ubicaciones u;
    u.PROGRAMA = programa;
    fs::path raiz_fondos = home / "Pictures";
    // The order matters: with both markers present, portable.txt wins. Only it moves the
    // wallpapers beside the program as well; config.json alone moves the data and leaves the
    // wallpapers under home/Pictures.
    if (existe(programa / "portable.txt")) {
        u.DATOS = programa;
        u.PORTABLE = true;
        raiz_fondos = programa;
    } else if (existe(programa / "config.json")) {
        u.DATOS = programa;
    } else if (entorno.appdata && !entorno.appdata->empty()) {
        u.DATOS = fs::path(*entorno.appdata) / NOMBRE;
    } else if (entorno.windows && entorno.appdata_del_sistema) {
        u.DATOS = *entorno.appdata_del_sistema / NOMBRE;
    } else if (entorno.windows) {
        u.DATOS = home / NOMBRE;
    } else if (entorno.xdg_data_home && fs::path(*entorno.xdg_data_home).is_absolute()) {
        // A relative value is passed over, since it would name a different folder for each working
        // directory.
        u.DATOS = fs::path(*entorno.xdg_data_home) / NOMBRE;
    } else {
        u.DATOS = home / ".local" / "share" / NOMBRE;
    }
    return completar(u, raiz_fondos);
}

Ubicaciones en_carpeta(const fs::path& datos, const fs::path& raiz_fondos) {
    Ubicaciones u;
    u.PROGRAMA = carpeta_del_programa();
    u.DATOS = datos;
    return completar(u, raiz_fondos);
}

void asegurar(const Ubicaciones& u) {
    for (const fs::path* p : {&u.DATOS, &u.AHORA, &u.RESUMEN, &u.CACHE_TAPAS})
        archivos::crear_carpetas(*p);
}

const Ubicaciones& actuales() {
    // The mutex is not recursive: nothing run under it may ask for a location, and writing a log
    // entry does.
    std::lock_guard<std::mutex> l(cerrojo());
    auto& u = vigentes();
    if (!u) {
        Entorno e;
        e.appdata = variable("APPDATA");
        e.xdg_data_home = variable("XDG_DATA_HOME");
        e.windows = FONDALIA_WINDOWS != 0;
        if (e.windows && !(e.appdata && !e.appdata->empty()))
            e.appdata_del_sistema = appdata_del_sistema();
        u = &guardadas().emplace_back(calcular(carpeta_del_programa(), e, carpeta_personal()));
        asegurar(*u);
    }
    return *u;
}

void fijar(const Ubicaciones& nuevas) {
    std::lock_guard<std::mutex> l(cerrojo());
    // The list copies the set and never moves its elements, so `nuevas` may even be a reference
    // obtained from `actuales`.
    vigentes() = &guardadas().emplace_back(nuevas);
    asegurar(nuevas);
}

fs::path de_datos(const std::string& nombre) {
    return actuales().DATOS / nombre;
}

}  // namespace rutas
