// Jobs on worker threads, the result queue polled on the window's thread, the busy state and the
// progress texts.
#include <QProgressBar>
#include <QPushButton>

#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "window/app.hpp"

namespace app {

bool App::_en_hilo(std::function<std::function<void()>()> trabajo) {
    if (trabajos_.ocupado()) return false;
    _ocupado(true, QString::fromStdString(idiomas::t(a_.idioma, "procesando")));
    return trabajos_.iniciar(std::move(trabajo),
                             [this](const std::string& texto) { _fallo(texto); });
}

void App::_bombear() {
    bombear(*cola_, [this](const std::string& texto) { _fallo(texto); });
}

void App::_ocupado(bool si, const QString& texto) {
    if (!si) trabajos_.liberar();
    if (boton_previa_) boton_previa_->setEnabled(!si);
    if (aplicar_) aplicar_->setEnabled(!si);
    if (progreso_) progreso_->setVisible(si);
    _estado(texto);
}

Avisar App::_avisar() {
    // Called on the worker thread: only the queue is touched there.
    return [cola = cola_, this](int paso, int pasos, const std::string& nombre) {
        cola->poner([this, paso, pasos, nombre] {
            _estado(QString::fromStdString(
                idiomas::t(a_.idioma, "leyendo_generos", paso, pasos, nombre)));
        });
    };
}

void App::_fallo(const std::string& texto) {
    _ocupado(false);
    if (notificar_fallo_)
        _notificar(QString::fromStdString(
            idiomas::t(a_.idioma, "no_pude", registro::sin_secretos(texto))));
    if (s_.caja)
        s_.caja(Caja::error, idiomas::t(a_.idioma, "titulo_app"),
                idiomas::t(a_.idioma, "no_pude", registro::sin_secretos(texto)));
}

}  // namespace app
