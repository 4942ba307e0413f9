// Linux: dlopen. The module resolves the engine's symbols against this executable, which exports
// them, so the process keeps one copy of every library.
#include <dlfcn.h>

#include <iostream>

#include "foundation/rutas.hpp"
#include "ventana_modulo.hpp"
#include "window/entrada.hpp"

std::filesystem::path ruta_modulo_ventana() {
    return rutas::carpeta_del_programa() / "fondalia_ventana.so";
}

int abrir_ventana(int argc, char** argv) {
    const std::string ruta = ruta_modulo_ventana().string();
    void* modulo = ::dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) {
        std::cerr << "No pude abrir la ventana de configuracion: " << ::dlerror() << "\n";
        return 1;
    }
    using Entrada = int (*)(int, char**);
    auto entrada = reinterpret_cast<Entrada>(::dlsym(modulo, ENTRADA_VENTANA));
    if (!entrada) {
        std::cerr << "No pude abrir la ventana de configuracion: " << ::dlerror() << "\n";
        return 1;
    }
    // The module stays loaded until the process ends: worker threads may still run its code.
    return entrada(argc, argv);
}
