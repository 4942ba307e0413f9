// The window's life around its widgets: Apply, the engine's state line, turning the engine off,
// the account entries, the support entries and exit. The tray icon, close-to-tray, the engine's
// install and the sign-ins grow here; until then Apply saves the settings and the account entries
// do nothing.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QAction>

#include "foundation/idiomas.hpp"
#include "window/app.hpp"

namespace app {

void App::_aplicar() {
    const Config registro = _config_actual();
    if (a_.seleccion.empty()) {
        if (s_.caja)
            s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "nada_marcado"));
        return;
    }
    if (_guardar_config(registro)) _estado(QString::fromStdString(idiomas::t(a_.idioma, "guardado")));
}

void App::_refrescar_tarea() {
    const bool activa = s_.tarea_instalada && s_.tarea_instalada();
    if (estado_motor_)
        estado_motor_->setText(
            QString::fromStdString(idiomas::t(a_.idioma, activa ? "revisa_cada" : "tarea_inactiva")));
    if (aplicar_)
        aplicar_->setText(QString::fromStdString(idiomas::t(a_.idioma, activa ? "aplicar" : "activar")));
    if (apagar_) apagar_->setEnabled(activa);
}

void App::_apagar_desde_menu() {}

void App::_entrar_lastfm() {}

void App::_entrar_spotify() {}

void App::_apoyar(const std::string& valor) {
    if (valor.rfind("http", 0) == 0) {
        if (s_.abrir_web) s_.abrir_web(valor);
        return;
    }
    // An account name or a wallet address cannot be opened: it goes to the clipboard.
    QApplication::clipboard()->setText(QString::fromStdString(valor));
    if (s_.caja)
        s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                idiomas::t(a_.idioma, "copiado", valor));
}

void App::_salir() {
    close();
    QApplication::quit();
}

}  // namespace app
