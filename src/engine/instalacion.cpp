#include "engine/instalacion.hpp"
#include "engine/instalacion_interno.hpp"

#include <fstream>
#include <iostream>
#include <random>
#include <vector>

#include "desktop/accesos.hpp"
#include "desktop/escritorio_previo.hpp"
#include "desktop/escucha.hpp"
#include "desktop/monitores.hpp"
#include "desktop/paquete.hpp"
#include "desktop/tarea.hpp"
#include "engine/configuracion.hpp"
#include "engine/now_playing.hpp"
#include "engine/servicio.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/registro.hpp"
#include "foundation/texto.hpp"
#include "rendering/icono.hpp"

namespace now_playing {

namespace {

// The tool's trimmed output, or its trimmed error text when it printed nothing.
void mostrar(const std::string& salida, const std::string& error) {
    std::string t = texto::sin_blancos_extremos(salida);
    if (t.empty()) t = texto::sin_blancos_extremos(error);
    if (!t.empty()) std::cout << t << std::endl;
}

// A curated wallpaper, chosen at random, on the whole desktop; nothing when there is none.
void poner_un_curado() {
    std::error_code ec;
    std::vector<fs::path> jpg;
    for (const auto& e : fs::directory_iterator(rutas::CURADOS(), ec)) {
        std::string ext = e.path().extension().string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".jpg" && e.is_regular_file(ec)) jpg.push_back(e.path());
    }
    if (jpg.empty()) return;
    std::random_device azar;
    std::uniform_int_distribution<std::size_t> elegir(0, jpg.size() - 1);
    monitores::poner_fondo(jpg[elegir(azar)]);
}

// The shortcuts show the program's icon: it is drawn into the data folder the first time.
void asegurar_icono() {
    std::error_code ec;
    if (fs::exists(icono::ICO(), ec) && fs::exists(icono::PNG(), ec)) return;
    try {
        icono::guardar();
    } catch (const std::exception&) {
        // without it the shortcuts show the executable's own icon
    }
}

void pasada_inicial(const Config& cfg) {
    std::error_code ec;
    fs::remove(ESTADO(), ec);
    una_vez(cfg);
}

}  // namespace

fs::path ejecutable() {
    return rutas::ejecutable();
}

namespace {

// Whether this install runs the engine as a resident process instead of a schedule: packaged on
// Windows, no user systemd on Linux.
bool modo_residente() {
    return paquete::EMPAQUETADA() || !tarea::disponible();
}

// The players' listener beside the schedule: started at every log-on and, inside the session,
// at once (it keeps itself to one per user).
void poner_la_escucha(bool en_la_sesion) {
    const fs::path programa = ejecutable();
    if (!escucha::al_iniciar(true, programa))
        registro::registrar("no pude registrar la escucha al iniciar sesion (" + escucha::donde() +
                            ")");
    if (en_la_sesion && !escucha::arrancar(programa))
        registro::registrar("no pude poner en marcha la escucha");
}

// Stops the running listener; logs what it found.
void parar_la_escucha() {
    switch (escucha::parar()) {
        case escucha::Parada::ninguna:
            break;
        case escucha::Parada::parada:
            registro::registrar("escucha detenida");
            break;
        case escucha::Parada::sigue:
            registro::registrar("la escucha no termino a tiempo: termina al acabar su pasada");
            break;
    }
}

}  // namespace

void instalar(const Config& cfg) {
    std::error_code ec;
    fs::create_directories(AHORA(), ec);
    // From a shell outside the graphical session (ssh, su, a console) everything is installed and
    // the first pass is left to the session: the engine belongs to the session it runs in.
    const std::optional<std::string> sin_sesion = monitores::inalcanzable();
    if (!sin_sesion) {
        escritorio_previo::recordar();
        try {
            poner_un_curado();
        } catch (const std::exception& e) {
            registro::registrar(std::string("no pude poner un fondo curado (") + e.what() + ")");
        }
    }
    asegurar_icono();
    const auto esperar_a_la_sesion = [&] {
        registro::registrar("instalado sin sesion grafica (" + *sin_sesion +
                            "): la primera pasada espera a la sesion");
    };

    if (modo_residente()) {
        // Passes from a schedule installed earlier (from inside a session with a user systemd)
        // would double the resident engine's: its files are seen and removed even without a bus.
        if (tarea::comando()) {
            tarea::borrar();
            registro::registrar("quite la tarea programada de una instalacion anterior");
        }
        // The resident engine listens itself: a listener of the scheduled way would double it.
        escucha::al_iniciar(false, {});
        parar_la_escucha();
        const auto [programa, argumentos] = servicio::ruta_del_servicio();
        // The start-up entry first, so that a second install finds the same entry to replace;
        // a start that fails takes it back, so that a reported failure leaves nothing installed.
        if (!accesos::motor_al_iniciar(true, programa, argumentos))
            registro::registrar("no pude crear la entrada de inicio del motor");
        if (sin_sesion) {
            esperar_a_la_sesion();
            return;
        }
        if (!servicio::arrancar_servicio()) {
            accesos::motor_al_iniciar(false, {}, {});
            throw ErrorDeInstalacion(NO_ARRANCO_EL_MOTOR);
        }
        registro::registrar(
            "motor en marcha (paquete: " +
            paquete::nombre_completo().value_or(
                paquete::EMPAQUETADA() ? "?" : "ninguno, no hay systemd de usuario") +
            ")");
        pasada_inicial(cfg);
        return;
    }

    if (!accesos::poner_en_el_menu())
        registro::registrar("no pude crear el acceso del menu Inicio: " +
                            accesos::MENU_INICIO().string());
    const tarea::Resultado r = registrar_tarea();
    mostrar(r.salida, r.error);
    if (r.codigo != 0) throw ErrorDeInstalacion(NO_SE_CREO_LA_TAREA);
    // A resident engine left from an install without the scheduler would double every pass.
    if (servicio::hay_uno_corriendo() || accesos::motor_inicia_solo()) {
        accesos::motor_al_iniciar(false, {}, {});
        parar_servicio();
    }
    registro::registrar(std::string("tarea '") + TAREA + "' registrada, cada 2 minutos");
    poner_la_escucha(!sin_sesion);
    if (sin_sesion) {
        esperar_a_la_sesion();
        return;
    }
    pasada_inicial(cfg);
}

void desinstalar(const Config& cfg) {
    std::vector<std::string> quedan;  // start-up entries that could not be deleted
    if (paquete::EMPAQUETADA() || servicio::hay_uno_corriendo() || accesos::motor_inicia_solo()) {
        if (!accesos::motor_al_iniciar(false, {}, {}))
            quedan.push_back("la entrada de inicio del motor");
        registro::registrar("motor detenido (" + std::to_string(parar_servicio()) + " proceso/s)");
    }
    const bool escucha_quitada = escucha::al_iniciar(false, {});
    parar_la_escucha();
    const tarea::Resultado r = tarea::borrar();
    mostrar(r.salida, r.error);
    const int minutos = cfg.value("minutos_rotacion", Config(0)).is_number()
                            ? cfg["minutos_rotacion"].get<int>()
                            : 0;
    const escritorio_previo::Devuelto d = escritorio_previo::devolver(minutos);
    mostrar(d.salida, "");
    if (!accesos::arrancar_con_windows(false)) quedan.push_back("el inicio de la ventana");
    if (!quedan.empty() || !escucha_quitada) {
        std::string que;
        if (!quedan.empty()) {
            for (const auto& q : quedan) que += (que.empty() ? "" : " y ") + q;
            que += " (" + accesos::ARRANQUE().parent_path().string() + ")";
        }
        if (!escucha_quitada)
            que += (que.empty() ? "" : " y ") + std::string("la escucha al iniciar sesion (") +
                   escucha::donde() + ")";
        const std::string error = "no pude borrar " + que + ": volvera al iniciar sesion";
        registro::registrar(error);
        throw std::runtime_error(error);
    }
    registro::registrar("modo 'ahora suena' desinstalado, " + d.resumen);
}

void avisar_si_esta_dos_veces() {
    const fs::path marca = rutas::de_datos("instalado_dos_veces");
    std::error_code ec;
    const bool dos = accesos::motor_inicia_solo() && tarea::comando().has_value();
    if (!dos) {
        fs::remove(marca, ec);
        return;
    }
    if (fs::exists(marca, ec)) return;
    registro::registrar(
        "el motor esta instalado de las dos maneras (tarea programada y motor residente): cada "
        "pasada se hace dos veces; instalar de nuevo deja una");
    std::ofstream(marca) << "1\n";
}

tarea::Resultado registrar_tarea() {
    return tarea::registrar(ejecutable());
}

std::optional<std::string> comando_de_la_tarea() {
    return tarea::comando();
}

std::optional<bool> tarea_al_dia(const fs::path& programa) {
    const auto comando = comando_de_la_tarea();
    if (!comando) return std::nullopt;
    if (comando->empty()) return false;
    return tarea::mismo_programa(*comando, programa);
}

int parar_servicio() {
    return residentes::parar(ejecutable());
}

bool motor_activo() {
    if (modo_residente()) return servicio::hay_uno_corriendo();
    return tarea::activa();
}

bool reparar_tarea() {
    if (modo_residente() || !tarea::activa()) return false;
    if (tarea_al_dia().value_or(true)) return false;
    if (registrar_tarea().codigo != 0) return false;
    // The listener's log-on entry follows the program to its new folder too.
    escucha::al_iniciar(true, ejecutable());
    return true;
}

std::optional<int> orden_de_vida(const std::string& orden, const Config& cfg) {
    if (orden == "--una-vez" && tarea::pasada_sin_sesion()) {
        registro::registrar(
            "no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY), no toco nada");
        return 0;
    }
    if (orden == "--una-vez") avisar_si_esta_dos_veces();
    try {
        if (orden == "--instalar") {
            instalar(cfg);
            return 0;
        }
    } catch (const ErrorDeInstalacion& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    if (orden == "--desinstalar") {
        try {
            desinstalar(cfg);
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
            return 1;
        }
        return 0;
    }
    if (orden == "--servicio") {
        if (!servicio::reservar()) {
            registro::registrar("ya habia un motor corriendo, este se cierra");
            return 0;
        }
        servicio::correr();
    }
    return std::nullopt;
}

}  // namespace now_playing
