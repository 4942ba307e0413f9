#include "engine/instalacion.hpp"
#include "engine/instalacion_interno.hpp"

#include <iostream>
#include <random>
#include <vector>

#include "desktop/accesos.hpp"
#include "desktop/escritorio_previo.hpp"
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

}  // namespace

void instalar(const Config& cfg) {
    std::error_code ec;
    fs::create_directories(AHORA(), ec);
    escritorio_previo::recordar();
    poner_un_curado();
    asegurar_icono();

    if (modo_residente()) {
        const auto [programa, argumentos] = servicio::ruta_del_servicio();
        // The start-up entry first, so that a refused start still comes back at the next log-in
        // and a second install finds the same entry to replace.
        if (!accesos::motor_al_iniciar(true, programa, argumentos))
            registro::registrar("no pude crear la entrada de inicio del motor");
        if (!servicio::arrancar_servicio()) throw ErrorDeInstalacion(NO_ARRANCO_EL_MOTOR);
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
    pasada_inicial(cfg);
}

void desinstalar(const Config& cfg) {
    if (paquete::EMPAQUETADA() || servicio::hay_uno_corriendo() || accesos::motor_inicia_solo()) {
        accesos::motor_al_iniciar(false, {}, {});
        registro::registrar("motor detenido (" + std::to_string(parar_servicio()) + " proceso/s)");
    }
    const tarea::Resultado r = tarea::borrar();
    mostrar(r.salida, r.error);
    const int minutos = cfg.value("minutos_rotacion", Config(0)).is_number()
                            ? cfg["minutos_rotacion"].get<int>()
                            : 0;
    const escritorio_previo::Devuelto d = escritorio_previo::devolver(minutos);
    mostrar(d.salida, "");
    accesos::arrancar_con_windows(false);
    registro::registrar("modo 'ahora suena' desinstalado, " + d.resumen);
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
    return registrar_tarea().codigo == 0;
}

std::optional<int> orden_de_vida(const std::string& orden, const Config& cfg) {
    if (orden == "--una-vez" && tarea::pasada_sin_sesion()) {
        registro::registrar(
            "no encontre la sesion grafica (ni DISPLAY ni WAYLAND_DISPLAY), no toco nada");
        return 0;
    }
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
        desinstalar(cfg);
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
