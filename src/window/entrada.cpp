#include "window/entrada.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "window/app.hpp"

extern "C" int fondalia_ventana(int argc, char** argv) {
    int estado = 0;
    {
        QApplication aplicacion(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Fondalia"));
        // Hidden in the tray is still running: only exit ends the program.
        QApplication::setQuitOnLastWindowClosed(false);
        app::App ventana;
        ventana._arrancar(std::any_of(argv + 1, argv + argc,
                                      [](const char* a) { return std::string(a) == "--bandeja"; }));
        estado = QApplication::exec();
    }
    // A preview or sample search may still run on its own thread: it must not hold the process
    // open nor meet the process-wide state being torn down under it. Everything the window
    // writes is already in place (whole-file replacements), so the process ends here.
    std::fflush(nullptr);
    std::_Exit(estado);
}
