// Shortcuts as freedesktop entries: the menu entry in the user's applications folder, the
// start-up entries in the autostart folder.
#include <system_error>

#include "desktop/accesos.hpp"
#include "desktop/linux/unidades.hpp"
#include "desktop/linux/xdg.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace accesos {

namespace {

fs::path entrada_del_motor() {
    return xdg::config() / "autostart" / "fondalia-motor.desktop";
}

// GLib's reader of desktop entries (GNOME's session and menus, `gio launch`) looks Exec's first
// word up before it expands field codes, so the "%%" that a "%" in the program's path becomes
// names a file that does not exist and the entry is refused. Such a program is started through a
// plain-named link in the data folder instead (the program finds its own folder through the
// link, which it resolves).
fs::path lanzable(const fs::path& programa) {
    if (programa.string().find('%') == std::string::npos) return programa;
    std::string nombre = programa.filename().string();
    if (nombre.find('%') != std::string::npos) nombre = "fondalia-programa";
    for (const fs::path& carpeta :
         {rutas::de_datos("enlaces"), xdg::datos() / "fondalia-enlaces"}) {
        if (carpeta.string().find('%') != std::string::npos) continue;
        std::error_code ec;
        fs::create_directories(carpeta, ec);
        const fs::path enlace = carpeta / nombre;
        fs::remove(enlace, ec);
        fs::create_symlink(programa, enlace, ec);
        if (!ec) return enlace;
    }
    return programa;
}

bool escribir(const fs::path& donde, unidades::Entrada e) {
    try {
        e.programa = lanzable(e.programa);
        std::error_code ec;
        const fs::path icono = rutas::de_datos("icono.png");
        if (fs::is_regular_file(icono, ec)) e.icono = icono;
        xdg::escribir_atomico(donde, unidades::entrada(e));
        return fs::is_regular_file(donde, ec);
    } catch (const std::exception&) {
        return false;
    }
}

unidades::Entrada de_la_ventana(std::vector<std::string> argumentos) {
    unidades::Entrada e;
    e.nombre = "Fondalia";
    e.comentario = "Fondos de escritorio con lo que escuchas";
    e.programa = rutas::ejecutable();
    e.argumentos = std::move(argumentos);
    e.carpeta = e.programa.parent_path();
    return e;
}

// True when the entry is gone afterwards (also when there was none, or no folder for it).
bool borrar(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    return fs::symlink_status(p, ec).type() == fs::file_type::not_found;
}

}  // namespace

fs::path MENU_INICIO() {
    return xdg::datos() / "applications" / "fondalia.desktop";
}
fs::path ARRANQUE() {
    return xdg::config() / "autostart" / "fondalia.desktop";
}

bool en_el_menu() {
    std::error_code ec;
    return fs::exists(MENU_INICIO(), ec);
}

bool poner_en_el_menu() {
    return escribir(MENU_INICIO(), de_la_ventana({}));
}

bool arranca_con_windows() {
    std::error_code ec;
    return fs::exists(ARRANQUE(), ec);
}

bool arrancar_con_windows(bool si) {
    return si ? escribir(ARRANQUE(), de_la_ventana({"--bandeja"})) : borrar(ARRANQUE());
}

bool motor_al_iniciar(bool si, const fs::path& programa,
                      const std::vector<std::string>& argumentos) {
    if (!si) return borrar(entrada_del_motor());
    unidades::Entrada e;
    e.nombre = "Fondalia (motor)";
    e.comentario = "Cambia el fondo de escritorio con lo que escuchas";
    e.programa = programa;
    e.argumentos = argumentos;
    e.carpeta = programa.parent_path();
    e.oculta = true;
    return escribir(entrada_del_motor(), e);
}

bool motor_inicia_solo() {
    std::error_code ec;
    return fs::exists(entrada_del_motor(), ec);
}

}  // namespace accesos
