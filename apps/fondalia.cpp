// The program's entry: engine switches go to the engine's command line; anything else would open
// the configuration window, which this build does not have yet.
#include <iostream>
#include <string>
#include <vector>

#include "engine/now_playing.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (now_playing::es_del_motor(argumentos)) return now_playing::main(argumentos);
    std::cout
        << "La ventana de configuracion no forma parte de esta version de Fondalia.\n"
           "Opciones del motor: --una-vez, --probar, --instalar, --desinstalar, --servicio.\n";
    return 0;
}
