// The program's entry: engine switches go to the engine's command line; anything else opens the
// configuration window, whose code is loaded only then.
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
    if (!instancia::reservar()) {
        instancia::traer_al_frente();
        return 0;
    }
    return abrir_ventana(argc, argv);
}
