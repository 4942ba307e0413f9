// The window's life around its widgets: the icon, the tray icon and close-to-tray, showing and
// exit, Apply and change now, the engine's state, turning the engine off, the sign-ins, first use
// and the support entries. The rules live in vida_motor and cuentas; this file binds them.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <exception>
#include <stdexcept>

#include "desktop/instancia.hpp"
#include "desktop/ventana_nativa.hpp"
#include "foundation/idiomas.hpp"
#include "rendering/icono.hpp"
#include "window/app.hpp"
#include "window/cuentas.hpp"
#include "window/qimagen.hpp"
#include "window/vida_motor.hpp"

namespace app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Apply stops where the settings could not be saved; the status bar already says why.
struct GuardadoFallido : std::runtime_error {
    GuardadoFallido() : std::runtime_error("no se guardo la configuracion") {}
};

}  // namespace

void App::_armar_vida() {
    ventana_nativa::fijar_identidad("Fondalia.App");
    _poner_icono();
    _armar_bandeja();
    // A second start asks from another thread; the window's thread shows it at its next poll.
    instancia::al_pedir_frente([cola = cola_, this] { cola->poner([this] { _mostrar(); }); });
}

void App::_arrancar(bool en_bandeja) {
    if (en_bandeja) {
        // Starts with only its tray icon; without a tray this ends the program.
        QTimer::singleShot(100, this, [this] { _al_cerrar(); });
        return;
    }
    show();
    QTimer::singleShot(200, this, [this] { _primer_uso(); });
}

QImage App::_icono(int lado) const {
    return a_qimage(icono::dibujar(lado));
}

void App::_poner_icono() {
    const bool hay_archivos = fs::exists(icono::ICO()) && fs::exists(icono::PNG());
    if (hay_archivos && _icono_de_archivos()) return;
    // The logo drawn at 64 px serves until the files exist, and for good when they cannot be made.
    const QIcon dibujado(QPixmap::fromImage(_icono(64)));
    QApplication::setWindowIcon(dibujado);
    setWindowIcon(dibujado);
    if (hay_archivos) return;  // they exist but do not read: drawing them again would not help
    // Drawing every size of the files takes a few hundred milliseconds at the first start, so it
    // happens off the window's thread and the window takes the files' icon once they are written.
    auto escribir = [cola = cola_, this] {
        try {
            icono::guardar();
        } catch (const std::exception&) {
            return;
        }
        cola->poner([this] { _icono_de_archivos(); });
    };
    if (s_.lanzar)
        s_.lanzar(std::move(escribir));
    else
        escribir();
}

bool App::_icono_de_archivos() {
    QIcon icono_ventana;
    icono_ventana.addFile(q(icono::PNG().string()));
    icono_ventana.addFile(q(icono::ICO().string()));
    if (icono_ventana.isNull() || icono_ventana.availableSizes().isEmpty()) return false;
    QApplication::setWindowIcon(icono_ventana);
    setWindowIcon(icono_ventana);
    ventana_nativa::poner_iconos(static_cast<std::uintptr_t>(winId()), icono::ICO());
    return true;
}

void App::_armar_bandeja() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    const std::string& id = a_.idioma;  // the tray menu keeps the language of the start
    menu_bandeja_ = std::make_unique<QMenu>();
    QAction* abrir = menu_bandeja_->addAction(q(idiomas::t(id, "bandeja_abrir")));
    menu_bandeja_->setDefaultAction(abrir);
    QObject::connect(abrir, &QAction::triggered, this, [this] { _mostrar(); });
    QObject::connect(menu_bandeja_->addAction(q(idiomas::t(id, "bandeja_cambiar"))),
                     &QAction::triggered, this, [this] { _cambiar_ya(); });
    QObject::connect(menu_bandeja_->addAction(q(idiomas::t(id, "bandeja_salir"))),
                     &QAction::triggered, this, [this] { _salir(); });
    bandeja_ = new QSystemTrayIcon(QIcon(QPixmap::fromImage(_icono(32))), this);
    bandeja_->setToolTip(q(idiomas::t(id, "titulo_app")));
    bandeja_->setContextMenu(menu_bandeja_.get());
    QObject::connect(bandeja_, &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason r) {
                         if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                             _mostrar();
                     });
    bandeja_->show();
}

void App::_mostrar() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void App::_al_cerrar() {
    if (bandeja_) {
        _leer_controles();
        hide();
    } else {
        _salir();
    }
}

void App::closeEvent(QCloseEvent* e) {
    if (saliendo_) {
        e->accept();
        return;
    }
    e->ignore();
    _al_cerrar();
}

void App::_salir() {
    saliendo_ = true;
    if (bandeja_) bandeja_->hide();
    hide();
    QApplication::quit();
}

void App::_aplicar() {
    std::optional<TrabajoMotor> trabajo;
    try {
        trabajo = aplicar(_config_actual(), s_.vida, [this](const Config& c) {
            if (!_guardar_config(c)) throw GuardadoFallido();
        });
    } catch (const GuardadoFallido&) {
        return;
    }
    if (!trabajo) {
        if (s_.caja)
            s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "nada_marcado"));
        return;
    }
    _en_hilo([this, trabajo = *trabajo]() -> std::function<void()> {
        const auto ruta = trabajo();
        return [this, ruta] {
            _aplicado(ruta);
            _refrescar_tarea();
        };
    });
}

void App::_cambiar_ya() {
    const TrabajoMotor trabajo = cambiar_ya(_config_actual(), s_.vida);
    _en_hilo([this, trabajo]() -> std::function<void()> {
        const auto ruta = trabajo();
        return [this, ruta] { _aplicado(ruta); };
    });
}

void App::_aplicado(const std::optional<std::filesystem::path>& ruta) {
    _ocupado(false);
    const Aplicado a = tras_aplicar(ruta, a_.idioma);
    if (a.pintar) _pintar(*a.pintar);
    _estado(q(a.estado));
}

void App::_refrescar_tarea() {
    const EstadoDelMotor e = refrescar_tarea(s_.vida);
    if (e.reparada) _estado(q(idiomas::t(a_.idioma, "tarea_reparada")));
    if (estado_motor_) estado_motor_->setText(q(idiomas::t(a_.idioma, e.linea)));
    if (aplicar_) aplicar_->setText(q(idiomas::t(a_.idioma, e.boton)));
    if (apagar_) apagar_->setEnabled(e.apagar_habilitado);
}

void App::_apagar_desde_menu() {
    const std::string titulo = idiomas::t(a_.idioma, "titulo_app");
    if (!s_.caja || !s_.caja(Caja::pregunta, titulo, idiomas::t(a_.idioma, "confirmar_apagar")))
        return;
    const auto error = apagar(_config_actual(), s_.vida, [&](long long megas) {
        return s_.caja(Caja::pregunta, titulo, idiomas::t(a_.idioma, "borrar_imagenes", megas));
    });
    if (error) s_.caja(Caja::error, titulo, *error);
    _refrescar_tarea();
    _estado(q(idiomas::t(a_.idioma, "apagada")));
}

Dialogos App::_dialogos() {
    const std::string titulo = idiomas::t(a_.idioma, "titulo_app");
    const auto caja = [this, titulo](Caja tipo) {
        return [this, titulo, tipo](const std::string& texto) {
            return s_.caja ? s_.caja(tipo, titulo, texto) : false;
        };
    };
    return {s_.pedir_texto, caja(Caja::informacion), caja(Caja::error), caja(Caja::pregunta)};
}

Cuenta App::_cuenta() {
    return {[this] { return _config_actual(); },
            [this](const Config& c) {
                if (!_guardar_config(c)) throw std::runtime_error(texto_estado().toStdString());
            },
            [this] { _construir(); },
            [this](const std::string& texto) {
                _estado(q(texto));
                // Drawn at once: a sign-in may keep the window's thread waiting.
                if (estado_) estado_->repaint();
            }};
}

void App::_primer_uso() {
    primer_uso(a_.idioma, _dialogos(), _cuenta(), [this] { _salir(); });
}

void App::_entrar_lastfm() {
    entrar_lastfm(a_.idioma, _dialogos(), _cuenta());
}

void App::_entrar_spotify() {
    entrar_spotify(a_.idioma, _dialogos(), _cuenta(), s_.spotify);
}

void App::_apoyar(const std::string& valor) {
    if (accion_de_apoyo(valor) == Apoyo::abrir) {
        if (s_.abrir_web) s_.abrir_web(valor);
        return;
    }
    // An account name or a wallet address cannot be opened: it goes to the clipboard.
    QApplication::clipboard()->setText(q(valor));
    if (s_.caja)
        s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                idiomas::t(a_.idioma, "copiado", valor));
}

}  // namespace app
