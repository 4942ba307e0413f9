/*
 * Ties the settings to the window's controls and to the saved record. `a_` holds the settings
 * being edited, `cfg_` the full record as loaded or last saved, and `aplicado_` that record as it
 * was meant for the file. Grid, typeface and colour changes go into `a_` at once, while the boxes
 * and the minutes are read only when `_config_actual` builds a record. A save passes that record
 * to `_guardar_config`; comparing a fresh one with `aplicado_` tells whether anything is unsaved.
 * A repeating timer calls `_bombear` for the background work.
 */
#include "window/app.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTranslator>

#include "engine/configuracion.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "window/arranque.hpp"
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

// `trabajos_` is built from `cola_` and `s_.lanzar`, so both members must stay declared before it.
// The body's order matters too: settings are loaded first, then the controls are built from them,
// and only then can the controls be read back.
App::App(Servicios servicios, QWidget* padre)
    : QMainWindow(padre), s_(std::move(servicios)), trabajos_(cola_, s_.lanzar) {
    cfg_ = now_playing::cargar_config();
    a_ = leer_ajustes(cfg_);
    editor_.fijar(a_.area);
    _traducir_qt();
    if (s_.asegurar_acceso && s_.lanzar) s_.lanzar(s_.asegurar_acceso);
    monitores_ = s_.monitores ? s_.monitores() : 0;
    arranca_ = s_.arranca_con_windows ? s_.arranca_con_windows() : std::nullopt;
    // `_refrescar_marcas` uses the numeric value of a `Marca` as index here, so this list must
    // follow the enum's order.
    for (Marca m : {Marca::vacia, Marca::marcada, Marca::parcial, Marca::no_disponible})
        casillas_.push_back(QPixmap::fromImage(a_qimage(casilla(m))));
    // The window keeps the size its contents ask for.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    _construir();
    // The baseline comes from the controls, not the file, so values corrected on loading do not
    // count as unsaved: 5000 minutes in the file are read as 1440, and 1440 is what later
    // comparisons see.
    aplicado_ = para_escribir(_config_actual());
    _refrescar_tarea();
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
    // `_leer_controles` copies the editor's area over `a_.area`, so without this the next record
    // would bring back the area from before the reset.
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
        // The cell carries its usual colour as a property, so it can return to it after having
        // been grey.
        const QColor normal = w->property("color_normal").value<QColor>();
        if (m == Marca::no_disponible) {
            w->fijar(casillas_[static_cast<int>(Marca::no_disponible)], QColor(GRIS), false);
            w->setToolTip(q(idiomas::t(a_.idioma, "gris_spotify")));
        } else {
            w->fijar(casillas_[static_cast<int>(m)], normal, true);
            w->setToolTip(q(idiomas::t(a_.idioma, "ayuda_celda")));
        }
    }
    if (contador_)
        contador_->setText(
            q(idiomas::t(a_.idioma, "cuantos", static_cast<long long>(a_.seleccion.size()))));
}

// The controls' values into the settings; the grid, the area, the typeface set and the colour
// are kept there as they change.
void App::_leer_controles() {
    // A control that does not exist leaves its setting as it was.
    if (interrumpir_) a_.interrumpir = interrumpir_->isChecked();
    if (minutos_) a_.minutos = minutos_->value();
    if (mostrar_titulo_) a_.mostrar_titulo = mostrar_titulo_->isChecked();
    if (por_monitor_) a_.por_monitor = por_monitor_->isChecked();
    a_.area = editor_.area();
}

std::string App::_donde_interrumpe() const {
    return donde_interrumpe(
        monitores_, monitor_ != nullptr,
        monitor_ ? monitor_->currentData().toString().toStdString() : std::string());
}

// Has a side effect: the controls' current values are stored in `a_`, even when the caller only
// wants to compare.
Config App::_config_actual() {
    _leer_controles();
    a_.interrumpir_en = _donde_interrumpe();
    return config_actual(cfg_, a_, a_.interrumpir_en);
}

// `cfg_` and `aplicado_` change only after the write has succeeded, so after a failure the
// settings still count as unsaved. `cfg_` keeps the full record, including an `api_key` that
// `para_escribir` withholds from the file.
bool App::_guardar_config(const Config& registro) {
    try {
        now_playing::guardar_config(para_escribir(registro));
    } catch (const std::exception& e) {
        // One line in the status bar; the old file is left whole by the writer.
        QString texto = q(idiomas::t(a_.idioma, "no_pude", registro::sin_secretos(e.what())));
        _estado(texto.simplified());
        return false;
    }
    cfg_ = registro;
    aplicado_ = para_escribir(registro);
    return true;
}

// Both sides have passed through `para_escribir`, so a built-in key held only in memory is not
// taken for a change.
bool App::_hay_cambios() {
    return para_escribir(_config_actual()) != aplicado_;
}

void App::_traducir_qt() {
    if (qt_) QCoreApplication::removeTranslator(qt_.get());
    qt_ = std::make_unique<QTranslator>();
    // Debian's and Qt's own folder, or a "translations" folder beside the program (Windows).
    const QLocale lengua(QString::fromStdString(a_.idioma));
    // The first folder with a matching file wins. When neither has one, no translator is installed
    // and Qt shows its own English texts.
    for (const QString& carpeta :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (qt_->load(lengua, QStringLiteral("qtbase"), QStringLiteral("_"), carpeta)) {
            QCoreApplication::installTranslator(qt_.get());
            return;
        }
    }
}

// The record is built before the window is rebuilt, which carries values not yet saved from the
// old controls into `a_`. This also means that a language change saves every pending setting, not
// just the language.
void App::_cambiar_idioma(const std::string& codigo) {
    a_.idioma = codigo;
    _traducir_qt();
    const bool guardado = _guardar_config(_config_actual());
    // Taken now because `_construir` replaces the status bar that holds the message.
    const QString fallo = texto_estado();
    _construir();
    // The rebuilt window still says that the settings did not reach the file.
    if (!guardado) _estado(fallo);
}

void App::_cambiar_arranque() {
    if (!arranque_) return;
    const bool querido = arranque_->isChecked();
    // A service that is not provided counts as a failure.
    const bool bien = s_.arrancar_con_windows && s_.arrancar_con_windows(querido);
    if (!bien) {
        // With signals blocked, putting the tick back is not taken for another click by the user.
        arranque_->blockSignals(true);
        arranque_->setChecked(!querido);
        arranque_->blockSignals(false);
        if (s_.caja)
            s_.caja(Caja::error, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "error_arranque"));
        return;
    }
    arranca_ = querido;
    const TextosDeArranque textos = textos_de_arranque();
    _estado(q(idiomas::t(a_.idioma, querido ? textos.si : textos.no)));
}

// An unknown answer shows as unticked, though `arranca_` keeps the difference between unknown and
// no.
void App::_refrescar_arranque() {
    arranca_ = s_.arranca_con_windows ? s_.arranca_con_windows() : std::nullopt;
    if (!arranque_) return;
    arranque_->blockSignals(true);
    arranque_->setChecked(arranca_.value_or(false));
    arranque_->blockSignals(false);
}

// Messages sent before the status bar exists are dropped.
void App::_estado(const QString& texto) {
    if (estado_) estado_->poner(texto);
}

}  // namespace app
