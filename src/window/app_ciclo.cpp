// The window's life around its widgets: the icon, the tray icon and close-to-tray, showing and
// exit, Apply and change now, the engine's state, turning the engine off, the sign-ins, first use
// and the support entries. The rules live in vida_motor and cuentas; this file binds them.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <stdexcept>

#include "desktop/instancia.hpp"
#include "desktop/ventana_nativa.hpp"
#include "engine/configuracion.hpp"
#include "foundation/idiomas.hpp"
#include "rendering/icono.hpp"
#include "window/app.hpp"
#include "window/cuentas.hpp"
#include "window/qimagen.hpp"
#include "window/vida_motor.hpp"
#include "window/widgets.hpp"

namespace app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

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
    if (_hay_cambios() && s_.caja &&
        !s_.caja(Caja::pregunta, idiomas::t(a_.idioma, "titulo_app"),
                 idiomas::t(a_.idioma, "salir_sin_aplicar")))
        return;
    saliendo_ = true;
    if (bandeja_) bandeja_->hide();
    hide();
    QApplication::quit();
}

void App::_aplicar() {
    // Saved by the job once a pass in flight has ended; the window takes the record as soon as
    // it is written (the queue runs that before the job's result).
    const auto guardar = [cola = cola_, this](const Config& c) {
        now_playing::guardar_config(para_escribir(c));
        cola->poner([this, c] {
            cfg_ = c;
            aplicado_ = para_escribir(c);
        });
    };
    const auto trabajo = aplicar(_config_actual(), s_.vida, guardar);
    if (!trabajo) {
        if (s_.caja)
            s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "nada_marcado"));
        return;
    }
    _en_hilo([this, trabajo = *trabajo, vida = s_.vida]() -> std::function<void()> {
        const auto ruta = trabajo();
        // Asked here, on the worker thread: the question may wait on the system's tools.
        const EstadoDelMotor e = refrescar_tarea(vida);
        return [this, ruta, e] {
            _aplicado(ruta, true);
            _estado_del_motor(e);
        };
    });
}

void App::_cambiar_ya() {
    const TrabajoMotor trabajo = cambiar_ya(_config_actual(), s_.vida);
    const bool empezado = _en_hilo([this, trabajo]() -> std::function<void()> {
        const auto ruta = trabajo();
        return [this, ruta] {
            _aplicado(ruta, false);
            // The request came from the tray: the answer goes there too, the window may be hidden.
            _notificar(texto_estado());
        };
    });
    if (!empezado)
        _notificar(q(idiomas::t(a_.idioma, "ocupado_ya")));
    else
        notificar_fallo_ = true;
}

void App::_aplicado(const std::optional<std::filesystem::path>& ruta, bool guardo) {
    _ocupado(false);
    const Aplicado a = tras_aplicar(ruta, a_.idioma, guardo);
    if (a.pintar) _pintar(*a.pintar);
    _estado(q(a.estado));
}

void App::_notificar(const QString& texto) {
    notificar_fallo_ = false;
    const QString titulo = q(idiomas::t(a_.idioma, "titulo_app"));
    if (s_.notificar)
        s_.notificar(titulo.toStdString(), texto.toStdString());
    else if (bandeja_)
        bandeja_->showMessage(titulo, texto, QSystemTrayIcon::Information, 6000);
}

void App::_refrescar_tarea() {
    // The system's tools may take long to answer: asked off the window's thread.
    auto preguntar = [cola = cola_, vida = s_.vida, this] {
        const EstadoDelMotor e = refrescar_tarea(vida);
        cola->poner([this, e] { _estado_del_motor(e); });
    };
    if (s_.lanzar)
        s_.lanzar(std::move(preguntar));
    else
        _estado_del_motor(refrescar_tarea(s_.vida));
}

void App::_estado_del_motor(const EstadoDelMotor& e) {
    motor_ = e;
    if (e.reparada) _estado(q(idiomas::t(a_.idioma, "tarea_reparada")));
    motor_.reparada = false;  // said once
    _pintar_estado_motor();
}

void App::_pintar_estado_motor() {
    if (estado_motor_) estado_motor_->setText(q(idiomas::t(a_.idioma, motor_.linea)));
    if (aplicar_) aplicar_->setText(q(idiomas::t(a_.idioma, motor_.boton)));
    if (apagar_) apagar_->setEnabled(motor_.apagar_habilitado);
}

void App::_apagar_desde_menu() {
    const std::string titulo = idiomas::t(a_.idioma, "titulo_app");
    if (!s_.caja || !s_.caja(Caja::pregunta, titulo, idiomas::t(a_.idioma, "confirmar_apagar")))
        return;
    const auto error = apagar(_config_actual(), s_.vida, [&](long long megas) {
        return s_.caja(Caja::pregunta, titulo, idiomas::t(a_.idioma, "borrar_imagenes", megas));
    });
    if (error) s_.caja(Caja::error, titulo, *error);
    // Removing the engine also removes the start-at-log-in entry: the box shows what is on disk.
    _refrescar_arranque();
    _estado_del_motor(refrescar_tarea(s_.vida));
    _estado(q(idiomas::t(a_.idioma, "apagada")));
}

Dialogos App::_dialogos() {
    const std::string titulo = idiomas::t(a_.idioma, "titulo_app");
    const auto caja = [this, titulo](Caja tipo) {
        return [this, titulo, tipo](const std::string& texto) {
            return s_.caja ? s_.caja(tipo, titulo, texto) : false;
        };
    };
    const auto pedir_clave = [this](const PedidoDeClave& p) -> std::optional<std::string> {
        if (!s_.pedir_clave) return std::nullopt;
        return s_.pedir_clave(p, [this](const std::string& direccion) {
            if (s_.abrir_web) s_.abrir_web(direccion);
        });
    };
    return {s_.pedir_texto, caja(Caja::informacion), caja(Caja::error), caja(Caja::pregunta),
            pedir_clave};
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

void App::_usar_sistema() {
    usar_sistema(_dialogos(), _cuenta());
}

void App::_cambiar_clave() {
    cambiar_clave(a_.idioma, _dialogos(), _cuenta());
}

void App::_entrar_spotify() {
    if (espera_spotify_) {  // one sign-in at a time: the one waiting comes to the front
        espera_spotify_->show();
        espera_spotify_->raise();
        espera_spotify_->activateWindow();
        return;
    }
    const auto client_id = pedir_client_id(a_.idioma, _dialogos(), _cuenta());
    if (!client_id) return;
    _estado(q(idiomas::t(a_.idioma, "spotify_esperando")));
    auto cancelado = std::make_shared<std::atomic<bool>>(false);
    _armar_espera_spotify(cancelado);
    // The wait for the browser (up to three minutes) and the token and name requests run on their
    // own thread: the window, the tray and a second start stay answered meanwhile.
    ControlEntrada control{[cancelado] { return cancelado->load(); },
                           [cola = cola_, this](const std::string& direccion) {
                               cola->poner([this, direccion] { _mostrar_direccion(direccion); });
                           }};
    auto trabajo = [cola = cola_, this, id = *client_id, cfg = _config_actual(), s = s_.spotify,
                    control] {
        const ConexionSpotify r = conectar_spotify(id, cfg, s, control);
        cola->poner([this, r] { _spotify_terminado(r); });
    };
    if (s_.lanzar)
        s_.lanzar(std::move(trabajo));
    else
        trabajo();
}

void App::_armar_espera_spotify(const std::shared_ptr<std::atomic<bool>>& cancelado) {
    espera_spotify_ = new QDialog(this);
    espera_spotify_->setObjectName("espera_spotify");
    espera_spotify_->setWindowTitle(q(idiomas::t(a_.idioma, "servicio_spotify")));
    auto* capas = new QVBoxLayout(espera_spotify_);
    auto* texto = new QLabel(q(idiomas::t(a_.idioma, "spotify_esperando")), espera_spotify_);
    capas->addWidget(texto);
    auto* sin = new QLabel(q(idiomas::t(a_.idioma, "spotify_sin_navegador")), espera_spotify_);
    sin->setObjectName("sin_navegador");
    sin->setWordWrap(true);
    sin->hide();
    capas->addWidget(sin);
    auto* fila = new QHBoxLayout();
    auto* direccion = new QLineEdit(espera_spotify_);
    direccion->setObjectName("direccion");
    direccion->setReadOnly(true);
    direccion->setMinimumWidth(360);
    direccion->hide();
    fila->addWidget(direccion, 1);
    auto* copiar = new QPushButton(q(idiomas::t(a_.idioma, "copiar")), espera_spotify_);
    copiar->setObjectName("copiar");
    copiar->hide();
    QObject::connect(copiar, &QPushButton::clicked, espera_spotify_,
                     [direccion] { QApplication::clipboard()->setText(direccion->text()); });
    fila->addWidget(copiar);
    capas->addLayout(fila);
    auto* botones = new QDialogButtonBox(espera_spotify_);
    QPushButton* cancelar = botones->addButton(QDialogButtonBox::Cancel);
    cancelar->setObjectName("cancelar");
    capas->addWidget(botones);
    // Cancel, Escape and the title bar's close all end the wait; the thread notices within a
    // moment and its answer closes this box.
    QObject::connect(espera_spotify_, &QDialog::rejected, espera_spotify_, [this, cancelado] {
        cancelado->store(true);
        _estado(q(idiomas::t(a_.idioma, "spotify_cancelado")));
    });
    QObject::connect(botones, &QDialogButtonBox::rejected, espera_spotify_, &QDialog::reject);
    espera_spotify_->setModal(false);
    espera_spotify_->show();
}

void App::_mostrar_direccion(const std::string& direccion) {
    if (!espera_spotify_) return;
    for (const char* nombre : {"sin_navegador", "direccion", "copiar"})
        if (auto* w = espera_spotify_->findChild<QWidget*>(nombre)) w->show();
    if (auto* campo = espera_spotify_->findChild<QLineEdit*>("direccion")) {
        campo->setText(q(direccion));
        campo->setCursorPosition(0);
    }
    espera_spotify_->adjustSize();
    espera_spotify_->show();
    espera_spotify_->raise();
}

void App::_spotify_terminado(const ConexionSpotify& r) {
    if (espera_spotify_) {
        espera_spotify_->blockSignals(true);
        espera_spotify_->hide();
        espera_spotify_->deleteLater();
        espera_spotify_ = nullptr;
    }
    terminar_spotify(a_.idioma, _dialogos(), _cuenta(), r);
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
