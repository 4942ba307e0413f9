/*
 * Keeps one engine process repeating its pass in a loop, and lets other processes start it. The
 * entry point reads the command line, takes the lock and enters the loop, which ends the process
 * itself. Starting an engine from outside means launching it and polling that same lock, so the
 * lock has to be taken before the loop begins. One closure checks, runs and counts a pass, and
 * both the player listener and the plain timed loop call it.
 */
#include "engine/servicio.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "desktop/sesion_grafica.hpp"
#include "engine/configuracion.hpp"
#include "engine/instalacion_interno.hpp"
#include "engine/now_playing.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "listening/reproductor_local.hpp"

namespace servicio {

std::pair<fs::path, std::vector<std::string>> ruta_del_servicio() {
    const fs::path programa = rutas::ejecutable();
    const fs::path motor = programa.parent_path() / residentes::MOTOR();
    std::error_code ec;
    // With the error_code form a path that is missing or cannot be examined does not throw; it
    // counts as absent and the program itself is used.
    if (fs::is_regular_file(motor, ec)) return {motor, {}};
    return {programa, {"--servicio"}};
}

bool arrancar_servicio() {
    if (hay_uno_corriendo()) return true;
    const auto [programa, argumentos] = ruta_del_servicio();
    if (!residentes::lanzar(programa, argumentos)) return false;
    // A successful launch does not prove that the engine is up, so its lock is polled: 20 tries of
    // 500 ms.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (hay_uno_corriendo()) return true;
    }
    return false;
}

void una_pasada() {
    now_playing::avisar_si_esta_dos_veces();
    now_playing::una_vez(now_playing::cargar_config());
}

void correr(int paso, const std::function<void()>& pasada,
            const std::function<bool(int)>& tras_pasada,
            const std::function<bool()>& antes_de_pasada,
            const reproductor_local::Paso& al_cambiar) {
    const auto error_en_la_pasada = [](const std::string& texto) {
        registro::registrar("error en la pasada: " + texto);  // masked by the log writer
    };
    registro::registrar("servicio en marcha, cada " + std::to_string(paso) + " segundos");
    int n = 0;
    // One pass of the loop's own; false when the loop must end.
    const auto turno = [&] {
        // A refusal here comes before the count, so that pass is neither run nor included in `n`.
        if (antes_de_pasada && !antes_de_pasada()) return false;
        // Exceptions are caught inside the callable because it may run in a forked process, which
        // they cannot cross. `desenlace` covers the ends that no handler sees, such as a crash.
        const auto desenlace = residentes::correr_pasada_aparte([&] {
            try {
                pasada();
            } catch (const std::exception& e) {
                error_en_la_pasada(e.what());
            } catch (...) {
                error_en_la_pasada("excepcion de tipo desconocido");
            }
        });
        if (desenlace) error_en_la_pasada(*desenlace);
        // Counted in the loop's own process, failed passes included. At the default 120 seconds,
        // 30 passes bring the memory clean-up round about once an hour.
        ++n;
        if (n % CADA_CUANTO_LIMPIAR == 0) residentes::devolver_memoria();
        return !tras_pasada || tras_pasada(n);
    };
    if (al_cambiar) {
        // The loop's passes are taken by the listener between the players' changes; where it
        // cannot listen (or stops), they go on alone, as they always did.
        bool sigue = true;
        // `sigue` keeps the last answer of `turno`. No reason text, or a refusal by `turno`, ends
        // the loop for good; a reason with `sigue` still true falls through to the timed loop.
        const auto fin = reproductor_local::escuchar(
            al_cambiar, [](const std::string& linea) { registro::registrar(linea); },
            {static_cast<double>(paso), [&] { return sigue = turno(); }});
        if (!fin || !sigue) return;
        registro::registrar("escucha: termina (" + *fin + "), las pasadas de siempre siguen");
        // After passes taken while listening, a whole step goes by before the next one. If none
        // ran, `n` is 0 and the first pass starts at once.
        if (n > 0)
            for (int s = 0; s < paso; ++s) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    while (turno())
        for (int s = 0; s < paso; ++s) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void correr(int paso) {
    correr(
        paso, una_pasada, nullptr,
        [] {
            const auto ida = sesion_grafica::ida();
            if (ida) registro::registrar("el motor se cierra: " + *ida);
            return !ida;
        },
        now_playing::pasada_del_reproductor);
    // The loop above returns once the session check refuses a pass. Exiting here keeps the
    // noreturn promise, on which `main` relies by returning nothing after its call.
    std::exit(0);
}

int main(const std::vector<std::string>& argumentos) {
    int paso = PASO;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        if (a == "-h" || a == "--help") {
            std::cout << "uso: FondaliaMotor [-h] [--paso PASO]\n\n"
                         "El motor residente de Fondalia.\n\n"
                         "opciones:\n"
                         "  -h, --help   muestra esta ayuda y termina\n"
                         "  --paso PASO  segundos entre pasadas\n";
            return 0;
        }
        std::string valor;
        // As the last word, `--paso` has no value to take and falls to the unrecognised branch.
        // When it is repeated, the last value wins.
        if (a == "--paso" && i + 1 < argumentos.size())
            valor = argumentos[++i];
        else if (a.rfind("--paso=", 0) == 0)
            valor = a.substr(7);
        else {
            std::cerr << "uso: FondaliaMotor [-h] [--paso PASO]\n"
                      << "FondaliaMotor: error: argumento no reconocido: " << a << '\n';
            return 2;
        }
        try {
            std::size_t usados = 0;
            paso = std::stoi(valor, &usados);
            // `stoi` stops at the first character that is no digit: "12x" gives 12 with `usados` 2
            // against a size of 3, so it is refused. Empty or too large a number makes `stoi`
            // throw into the same message. Zero is accepted and means no sleep between passes.
            if (usados != valor.size() || paso < 0) throw std::invalid_argument(valor);
        } catch (const std::exception&) {
            std::cerr << "uso: FondaliaMotor [-h] [--paso PASO]\n"
                      << "FondaliaMotor: error: argumento --paso: valor entero no valido: '"
                      << valor << "'\n";
            return 2;
        }
    }
    if (!reservar()) {
        registro::registrar("ya habia un servicio corriendo, este se cierra");
        return 0;
    }
    correr(paso);
}

}  // namespace servicio
