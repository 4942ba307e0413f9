#include "window/app.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include "engine/configuracion.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "window/dibujos.hpp"
#include "window/qimagen.hpp"
#include "window/rejilla.hpp"
#include "window/widgets.hpp"

namespace app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

App::App(Servicios servicios, QWidget* padre)
    : QMainWindow(padre), s_(std::move(servicios)), trabajos_(cola_, s_.lanzar) {
    cfg_ = now_playing::cargar_config();
    a_ = leer_ajustes(cfg_);
    editor_.fijar(a_.area);
    if (s_.asegurar_acceso && s_.lanzar) s_.lanzar(s_.asegurar_acceso);
    monitores_ = s_.monitores ? s_.monitores() : 0;
    arranca_ = s_.arranca_con_windows ? s_.arranca_con_windows() : std::nullopt;
    for (Marca m : {Marca::vacia, Marca::marcada, Marca::parcial, Marca::no_disponible})
        casillas_.push_back(QPixmap::fromImage(a_qimage(casilla(m))));
    // The window keeps the size its contents ask for.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    _construir();
    bombeo_ = new QTimer(this);
    bombeo_->setInterval(PERIODO_BOMBEO_MS);
    QObject::connect(bombeo_, &QTimer::timeout, this, [this] { _bombear(); });
    bombeo_->start();
    // Taskbar identity, icon, tray icon and the second start's request to come to the front.
    _armar_vida();
}

App::~App() = default;

QString App::texto_estado() const {
    return estado_ ? estado_->text() : QString();
}

QString App::texto_contador() const {
    return contador_ ? contador_->text() : QString();
}

CeldaWidget* App::widget_celda(const std::string& clave) const {
    auto it = celdas_.find(clave);
    return it == celdas_.end() ? nullptr : it->second;
}

void App::_alternar(const std::string& clave) {
    const Celda* c = celda(clave);
    if (!c) return;
    if (alternar(cfg_, *c, a_.seleccion)) _refrescar_marcas();
}

void App::_todo(bool marcar) {
    a_.seleccion = marcar ? todas_disponibles(cfg_) : Seleccion{};
    _refrescar_marcas();
}

void App::_restablecer() {
    restablecer(cfg_, a_);
    editor_.fijar(a_.area);
    if (auto it = radios_fuentes_.find(a_.fuentes); it != radios_fuentes_.end())
        it->second->setChecked(true);
    _pintar_color_elegido();
    if (lienzo_) lienzo_->update();
    _refrescar_marcas();
}

void App::_refrescar_marcas() {
    for (auto& [clave, w] : celdas_) {
        const Celda* c = celda(clave);
        if (!c) continue;
        const Marca m = marca(cfg_, *c, a_.seleccion);
        const QColor normal = w->property("color_normal").value<QColor>();
        if (m == Marca::no_disponible) {
            w->fijar(casillas_[static_cast<int>(Marca::no_disponible)], QColor(GRIS), false);
        } else {
            w->fijar(casillas_[static_cast<int>(m)], normal, true);
        }
    }
    if (contador_)
        contador_->setText(
            q(idiomas::t(a_.idioma, "cuantos", static_cast<long long>(a_.seleccion.size()))));
}

// The controls' values into the settings; the grid, the area, the typeface set and the colour
// are kept there as they change.
void App::_leer_controles() {
    if (interrumpir_) a_.interrumpir = interrumpir_->isChecked();
    if (minutos_) a_.minutos = minutos_->value();
    if (mostrar_titulo_) a_.mostrar_titulo = mostrar_titulo_->isChecked();
    if (por_monitor_) a_.por_monitor = por_monitor_->isChecked();
    a_.area = editor_.area();
}

std::string App::_donde_interrumpe() const {
    return donde_interrumpe(monitores_, monitor_ != nullptr,
                            monitor_ ? monitor_->currentText().toStdString() : std::string(),
                            a_.idioma);
}

Config App::_config_actual() {
    _leer_controles();
    a_.interrumpir_en = _donde_interrumpe();
    return config_actual(cfg_, a_, a_.interrumpir_en);
}

bool App::_guardar_config(const Config& registro) {
    try {
        now_playing::guardar_config(registro);
    } catch (const std::exception& e) {
        // One line in the status bar; the old file is left whole by the writer.
        QString texto = q(idiomas::t(a_.idioma, "no_pude", registro::sin_secretos(e.what())));
        _estado(texto.simplified());
        return false;
    }
    cfg_ = registro;
    return true;
}

void App::_cambiar_idioma(const std::string& codigo) {
    a_.idioma = codigo;
    const bool guardado = _guardar_config(_config_actual());
    const QString fallo = texto_estado();
    _construir();
    // The rebuilt window still says that the settings did not reach the file.
    if (!guardado) _estado(fallo);
}

void App::_cambiar_arranque() {
    if (!arranque_) return;
    const bool querido = arranque_->isChecked();
    const bool bien = s_.arrancar_con_windows && s_.arrancar_con_windows(querido);
    if (!bien) {
        arranque_->blockSignals(true);
        arranque_->setChecked(!querido);
        arranque_->blockSignals(false);
        if (s_.caja)
            s_.caja(Caja::error, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "error_arranque"));
        return;
    }
    arranca_ = querido;
    _estado(q(idiomas::t(a_.idioma, querido ? "arranque_si" : "arranque_no")));
}

void App::_estado(const QString& texto) {
    if (estado_) estado_->setText(texto);
}

}  // namespace app
