#include "window/entrada.hpp"

#include <QApplication>

#include "window/app.hpp"

extern "C" int fondalia_ventana(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fondalia"));
    app::App ventana;
    ventana.show();
    return QApplication::exec();
}
