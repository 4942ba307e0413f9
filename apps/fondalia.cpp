// The program's entry: engine switches go to the engine's command line; anything else opens the
// configuration window, whose code is loaded only then.
#include <iostream>
#include <string>
#include <vector>

#include "consola.hpp"
#include "desktop/instancia.hpp"
#include "engine/now_playing.hpp"
#include "ventana_modulo.hpp"

int main(int argc, char** argv) {
    unirse_a_la_consola_del_padre();
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (now_playing::es_del_motor(argumentos)) return now_playing::main(argumentos);
    // One window per user: a second start brings the open one to the front and ends, before
    // anything of the window is loaded.
    switch (instancia::reservar()) {
        case instancia::Reserva::propia:
            break;
        case instancia::Reserva::sin_carpeta:
            std::cerr << "No encontre una carpeta solo tuya donde asegurar que haya una sola "
                         "ventana de Fondalia; no la abro.\n";
            return 1;
        case instancia::Reserva::de_otra:
            if (instancia::traer_al_frente()) return 0;
            // The open window did not answer: when it has just ended, this start is the window.
            if (instancia::reservar() == instancia::Reserva::propia) break;
            std::cerr << "Ya hay una ventana de Fondalia abierta, pero no responde.\n";
            return 1;
    }
    return abrir_ventana(argc, argv);
}
