// Windows: LoadLibrary. The module resolves the engine's symbols against this executable through
// its import library, so the process keeps one copy of every library.
#include <windows.h>

#include <iostream>

#include "foundation/rutas.hpp"
#include "ventana_modulo.hpp"
#include "window/entrada.hpp"

std::filesystem::path ruta_modulo_ventana() {
    return rutas::carpeta_del_programa() / L"fondalia_ventana.dll";
}

int abrir_ventana(int argc, char** argv) {
    HMODULE modulo = ::LoadLibraryW(ruta_modulo_ventana().c_str());
    if (!modulo) {
        std::cerr << "No pude abrir la ventana de configuracion (error " << ::GetLastError()
                  << ")\n";
        return 1;
    }
    using Entrada = int (*)(int, char**);
    // Through void*: the exported symbol's real type is Entrada, not FARPROC's.
    auto entrada = reinterpret_cast<Entrada>(
        reinterpret_cast<void*>(::GetProcAddress(modulo, ENTRADA_VENTANA)));
    if (!entrada) {
        std::cerr << "No pude abrir la ventana de configuracion (error " << ::GetLastError()
                  << ")\n";
        return 1;
    }
    // The module stays loaded until the process ends: worker threads may still run its code.
    return entrada(argc, argv);
}
