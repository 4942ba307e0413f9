// Building the window: the menu bar, the settings, the two collage grids, the preview with the
// one-row blocks, single cells and colours, the footer and the status bar.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/idiomas.hpp"
#include "foundation/version.hpp"
#include "listening/datos.hpp"
#include "listening/periodos.hpp"
#include "window/app.hpp"
#include "window/arranque.hpp"
#include "window/widgets.hpp"

namespace app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QLabel* etiqueta(const QString& texto, QWidget* padre, const QFont& fuente) {
    auto* l = new QLabel(texto, padre);
    l->setFont(fuente);
    return l;
}

// The widget's palette is copied, changed and set back, so its other colours stay. Setting a role
// without a group covers the active, inactive and disabled states alike.
void color_texto(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// An untitled labelled frame with the given inner margins.
QGroupBox* marco(QWidget* padre, int izq, int arr, int der, int aba) {
    auto* g = new QGroupBox(padre);
    g->setContentsMargins(0, 0, 0, 0);
    // QRect serves here only as a carrier of four integers: x, y, width and height hold left, top,
    // right and bottom. marco(padre, 8, 4, 8, 6) stores QRect(8, 4, 8, 6), and margenes() must
    // read it back through width() and height(), not right() and bottom().
    g->setProperty("margenes", QRect(izq, arr, der, aba));
    return g;
}

// Applies to the layout the margins that marco() left on the box. A box without that property
// gives an empty rectangle, hence margins of 0 on all four sides.
void margenes(QLayout* l, QGroupBox* g) {
    const QRect m = g->property("margenes").toRect();
    l->setContentsMargins(m.x(), m.y(), m.width(), m.height());
}

// A menu title with its first letter as the Alt accelerator (a literal "&" doubled).
QString con_atajo(const std::string& titulo) {
    // The doubling comes before the accelerator is put in front, or the accelerator's own "&"
    // would be doubled too: "A & B" becomes "&A && B".
    return "&" + QString::fromStdString(titulo).replace("&", "&&");
}

constexpr const char* LASTFM_ALTA = "https://www.last.fm/join";
constexpr const char* LASTFM_INICIO = "https://www.last.fm";

}  // namespace

// Builds the whole content anew from a_, cfg_ and motor_, at the first start and again whenever
// language or account data must be redrawn. The order matters: read the old controls, forget the
// pointers to them, build menu and widgets, and only then run the refresh calls, which write into
// the new widgets.
void App::_construir() {
    const std::string& id = a_.idioma;
    setWindowTitle(q(idiomas::t(id, "titulo_app")));
    // Every widget of the previous build goes, the menu bar stays (and is filled again); the
    // values its controls held stay in the settings.
    if (centralWidget()) {
        _leer_controles();
        // Kept so that _armar_arriba can select the same monitor again in the new combo box. At
        // the very first build there is no central widget and so nothing to read back.
        a_.interrumpir_en = _donde_interrumpe();
    }
    // These containers and pointers refer to widgets that belong to the old tree, so they are
    // emptied before it goes. monitor_ and por_monitor_ are created only with two or more
    // monitors; with one they must stay null instead of pointing at deleted widgets.
    celdas_.clear();
    radios_fuentes_.clear();
    muestras_.clear();
    marcos_color_.clear();
    botones_pie_.clear();
    monitor_ = nullptr;
    por_monitor_ = nullptr;
    progreso_ = nullptr;
    if (QWidget* viejo = centralWidget()) {
        viejo->hide();
        // deleteLater keeps the old widgets alive until control is back in the event loop, so a
        // handler of theirs that is still running does not lose its object. They are hidden
        // because they would otherwise stay visible until then.
        viejo->deleteLater();
    }
    // Also sets apagar_, which _pintar_estado_motor() further down enables or disables; the menu
    // therefore has to exist before that call.
    _armar_menu();

    auto* central = new QWidget(this);
    auto* todo = new QVBoxLayout(central);
    todo->setContentsMargins(0, 0, 0, 0);
    todo->setSpacing(0);
    // Holds the central widget at its layout's size hint, so that _ajustar_tamanio() can take the
    // window's size from it.
    todo->setSizeConstraint(QLayout::SetFixedSize);

    auto* exterior = new QWidget(central);
    auto* col = new QVBoxLayout(exterior);
    col->setContentsMargins(10, 8, 10, 4);
    col->setSpacing(0);
    col->addWidget(_armar_arriba(exterior));
    col->addSpacing(6);

    auto* grillas = new QHBoxLayout();
    grillas->setSpacing(0);
    // Each collage has the same stretch factor, so the spare width is shared out evenly between
    // the grids.
    for (std::string_view tipo : COLLAGES) {
        grillas->addWidget(_armar_collage(tipo, exterior), 1);
        grillas->addSpacing(8);
    }
    col->addLayout(grillas);

    // Sources without a full history say why wallpapers are greyed, and where to get them all.
    if (datos::es_spotify(cfg_) || datos::es_sistema(cfg_)) {
        col->addSpacing(6);
        auto* aviso = new QHBoxLayout();
        auto* pre =
            etiqueta(q(idiomas::t(id, datos::es_sistema(cfg_) ? "aviso_sistema" : "aviso_pre")),
                     exterior, fuente_ui(PUNTOS_FUENTE));
        color_texto(pre, QColor("#aa3333"));
        // Wrapped at 640 px: one line when the text is shorter.
        pre->setWordWrap(true);
        // A text 300 px wide gets 302 px and stays on one line; one of 900 px gets 640 px and
        // wraps. Without a fixed width a wrapping label may settle on a narrower shape and break
        // short texts too.
        pre->setFixedWidth(
            std::min(640, QFontMetrics(pre->font()).horizontalAdvance(pre->text()) + 2));
        aviso->addWidget(pre);
        aviso->addSpacing(4);
        auto* lastfm = new Enlace("Last.fm", QColor("#2a6ebb"), 9, exterior);
        lastfm->al_clic = [this] {
            if (s_.abrir_web) s_.abrir_web(LASTFM_ALTA);
        };
        aviso->addWidget(lastfm);
        aviso->addStretch(1);
        col->addLayout(aviso);
    }

    col->addSpacing(5);
    col->addWidget(_armar_abajo(exterior));
    col->addSpacing(8);
    col->addWidget(_armar_pie(exterior));

    todo->addWidget(exterior);
    todo->addWidget(_armar_barra_estado(central));
    setCentralWidget(central);
    // Shown now, not at the next turn of the event loop: the size fixed below counts it.
    central->show();

    // The selection keeps only what the grid offers and the service can give.
    a_.seleccion = depurar(cfg_, a_.seleccion);
    _refrescar_marcas();
    // The engine's state as last asked: a rebuild does not ask the system again.
    _pintar_estado_motor();
    _texto_previa(q(idiomas::t(id, "vista_previa")));
    _mostrar_puesto();
    _estado(q(idiomas::t(id, "ayuda_area")));
    // Sized at once from the buttons' own sizes, and again once the layout has placed them.
    _igualar_previa();
    _ajustar_tamanio();
    // With this as its context the timer's call is dropped if the window is destroyed before the
    // 120 ms are over.
    QTimer::singleShot(120, this, [this] {
        _igualar_previa();
        _ajustar_tamanio();
    });
}

// Activates the layouts from the inside out, the central widget's first and then the window's,
// because the window's size hint depends on what the inner one has worked out. Without this,
// changes still pending would be missing from sizeHint().
void App::_ajustar_tamanio() {
    // The window is exactly as large as what it holds, on every system: a rebuild in a shorter
    // language or without the Spotify notice shrinks it, and nothing can stretch or maximise it.
    if (QLayout* l = centralWidget() ? centralWidget()->layout() : nullptr) l->activate();
    if (layout()) layout()->activate();
    // Sets minimum and maximum size together; a later call replaces both, which is how the window
    // can still grow or shrink after a rebuild.
    setFixedSize(sizeHint());
}

// Fills the same menu bar again on every build. The account line is read from cfg_ and the texts
// from the current language, so changes to either show only after this has run.
void App::_armar_menu() {
    const std::string& id = a_.idioma;
    QMenuBar* barra = menuBar();
    barra->clear();

    QMenu* cuenta = barra->addMenu(con_atajo(idiomas::t(id, "menu_cuenta")));
    QString quien;
    if (datos::es_spotify(cfg_)) {
        const auto it = cfg_.find("spotify_nombre");
        // A name that is missing, not a string or empty falls back to "Spotify". The type is
        // checked before get, which would throw on a value of another type.
        const std::string nombre =
            it != cfg_.end() && it->is_string() && !it->get<std::string>().empty()
                ? it->get<std::string>()
                : "Spotify";
        quien = q(idiomas::t(id, "cuenta_spotify") + " " + nombre);
    } else if (datos::es_sistema(cfg_)) {
        quien = q(idiomas::t(id, "cuenta_sistema"));
    } else {
        const auto it = cfg_.find("usuario");
        quien = q(idiomas::t(id, "usuario_actual") + " " +
                  (it != cfg_.end() && it->is_string() ? it->get<std::string>() : ""));
    }
    // A disabled entry: it only tells which account is in use and cannot be chosen.
    cuenta->addAction(quien)->setEnabled(false);
    cuenta->addSeparator();
    QObject::connect(cuenta->addAction(q(idiomas::t(id, "servicio_lastfm"))), &QAction::triggered,
                     this, [this] { _entrar_lastfm(); });
    QObject::connect(cuenta->addAction(q(idiomas::t(id, "clave_lastfm"))), &QAction::triggered,
                     this, [this] { _cambiar_clave(); });
    QObject::connect(cuenta->addAction(q(idiomas::t(id, "servicio_spotify"))), &QAction::triggered,
                     this, [this] { _entrar_spotify(); });
    QObject::connect(cuenta->addAction(q(idiomas::t(id, "servicio_sistema"))), &QAction::triggered,
                     this, [this] { _usar_sistema(); });
    cuenta->addSeparator();
    QObject::connect(cuenta->addAction(q(idiomas::t(id, "menu_salir"))), &QAction::triggered, this,
                     [this] { _salir(); });

    QMenu* programa = barra->addMenu(con_atajo(idiomas::t(id, "menu_app")));
    apagar_ = programa->addAction(q(idiomas::t(id, "apagar_app")));
    QObject::connect(apagar_, &QAction::triggered, this, [this] { _apagar_desde_menu(); });
    programa->addSeparator();
    QObject::connect(programa->addAction(q(idiomas::t(id, "bandeja_salir"))), &QAction::triggered,
                     this, [this] { _salir(); });

    QMenu* lenguas = barra->addMenu(con_atajo(idiomas::t(id, "menu_idioma")));
    // An action group is exclusive by default, so choosing one language unticks the one before.
    auto* grupo = new QActionGroup(lenguas);
    for (const auto& l : idiomas::IDIOMAS) {
        QAction* accion = lenguas->addAction(
            QString::fromUtf8(l.nombre.data(), static_cast<int>(l.nombre.size())));
        accion->setCheckable(true);
        accion->setActionGroup(grupo);
        // setChecked emits toggled but not triggered, so ticking the current language while the
        // menu is being built does not start a language change.
        accion->setChecked(l.codigo == id);
        accion->setData(QString::fromUtf8(l.codigo.data(), static_cast<int>(l.codigo.size())));
        const std::string codigo(l.codigo);
        QObject::connect(accion, &QAction::triggered, this,
                         [this, codigo] { _cambiar_idioma(codigo); });
    }

    // Support entries come from the record's `donaciones`, in its order.
    QMenu* apoyo = barra->addMenu(con_atajo(idiomas::t(id, "menu_donar")));
    const auto entradas = entradas_de_apoyo(cfg_, id);
    for (const auto& e : entradas) {
        // The handler needs its own copy: entradas is local to this method, while the menu entry
        // can be clicked long after it has returned.
        const std::string v = e.valor;
        QObject::connect(apoyo->addAction(q(e.texto)), &QAction::triggered, this,
                         [this, v] { _apoyar(v); });
    }
    const bool alguna = !entradas.empty();
    if (!alguna) apoyo->addAction(q(idiomas::t(id, "sin_donaciones")))->setEnabled(false);
}

QWidget* App::_armar_arriba(QWidget* padre) {
    const std::string& id = a_.idioma;
    const QFont chica = fuente_ui(PUNTOS_FUENTE);
    auto* arriba = new QWidget(padre);
    auto* fila = new QHBoxLayout(arriba);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);

    auto* izq = new QWidget(arriba);
    auto* lineas = new QVBoxLayout(izq);
    lineas->setContentsMargins(0, 0, 0, 0);
    lineas->setSpacing(0);
    lineas->addWidget(etiqueta(q(idiomas::t(id, "como_rota")), izq, fuente_ui(10, true)));

    lineas->addSpacing(4);
    auto* l_interrumpir = new QHBoxLayout();
    interrumpir_ = new QCheckBox(q(idiomas::t(id, "interrumpir")), izq);
    interrumpir_->setFont(chica);
    interrumpir_->setChecked(a_.interrumpir);
    l_interrumpir->addWidget(interrumpir_);
    if (monitores_ >= 2) {
        l_interrumpir->addSpacing(8);
        l_interrumpir->addWidget(etiqueta(q(idiomas::t(id, "en_monitor")), izq, chica));
        l_interrumpir->addSpacing(4);
        monitor_ = new QComboBox(izq);
        monitor_->setFont(chica);
        monitor_->setEditable(false);
        const auto opciones = opciones_monitor(monitores_, id);
        // Items go in with the order of opciones, so the index that eleccion_inicial() finds in
        // that list is also the combo box's index. The value travels as item data beside the
        // visible text.
        for (const auto& [t, v] : opciones) monitor_->addItem(q(t), q(v));
        monitor_->setCurrentIndex(eleccion_inicial(opciones, a_.interrumpir_en));
        monitor_->setMinimumContentsLength(19);
        // The width comes from the 19 characters set above and not from the longest entry, so a
        // long monitor text cannot widen the window, whose size follows its content.
        monitor_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l_interrumpir->addWidget(monitor_);
    }
    l_interrumpir->addStretch(1);
    lineas->addLayout(l_interrumpir);

    // Created empty; _construir() fills it through _pintar_estado_motor() once all the parts
    // exist.
    estado_motor_ = etiqueta(QString(), izq, chica);
    estado_motor_->setContentsMargins(20, 0, 0, 0);
    color_texto(estado_motor_, QColor("#777777"));
    lineas->addWidget(estado_motor_);

    lineas->addSpacing(4);
    mostrar_titulo_ = new QCheckBox(q(idiomas::t(id, "mostrar_titulo")), izq);
    mostrar_titulo_->setFont(chica);
    mostrar_titulo_->setChecked(a_.mostrar_titulo);
    lineas->addWidget(mostrar_titulo_);

    if (monitores_ >= 2) {
        lineas->addSpacing(2);
        por_monitor_ = new QCheckBox(q(idiomas::t(id, "por_monitor")), izq);
        por_monitor_->setFont(chica);
        por_monitor_->setChecked(a_.por_monitor);
        lineas->addWidget(por_monitor_);
    }

    lineas->addSpacing(6);
    auto* l_minutos = new QHBoxLayout();
    l_minutos->setSpacing(6);
    l_minutos->addWidget(etiqueta(q(idiomas::t(id, "cambiar_cada")), izq, chica));
    minutos_ = new QSpinBox(izq);
    minutos_->setFont(chica);
    // The range has to come before the value, because setValue clamps to the range in force. A
    // spin box starts with 0 to 99, so 120 minutes set first would be cut to 99.
    minutos_->setRange(MINUTOS_MIN, MINUTOS_MAX);
    minutos_->setSingleStep(1);
    minutos_->setValue(a_.minutos);
    minutos_->setFixedWidth(QFontMetrics(chica).horizontalAdvance(QString(5, '0')) + 28);
    l_minutos->addWidget(minutos_);
    l_minutos->addWidget(etiqueta(q(idiomas::t(id, "minutos")), izq, chica));
    l_minutos->addStretch(1);
    lineas->addLayout(l_minutos);

    lineas->addSpacing(6);
    arranque_ = new QCheckBox(q(idiomas::t(id, textos_de_arranque().casilla)), izq);
    arranque_->setFont(chica);
    // arranca_ is optional: while it holds no value the box is shown unticked.
    arranque_->setChecked(arranca_.value_or(false));
    // Connected only after setChecked, so that showing the stored state is not taken for a click
    // and does not run _cambiar_arranque().
    QObject::connect(arranque_, &QCheckBox::toggled, this, [this](bool) { _cambiar_arranque(); });
    lineas->addWidget(arranque_);
    lineas->addStretch(1);

    fila->addWidget(izq, 1, Qt::AlignTop);
    fila->addSpacing(18);

    auto* tipografia = new QGroupBox(q(idiomas::t(id, "tipografia")), arriba);
    tipografia->setFont(chica);
    _armar_muestras(tipografia);
    fila->addWidget(tipografia, 0, Qt::AlignTop | Qt::AlignRight);
    return arriba;
}

// Makes a clickable cell and files it in celdas_ under its key. The key is all that the two click
// handlers pass on, so it decides what a cell stands for: "blq:" plus the type for a whole block,
// "col:" and "fil:" for a column or row of a collage, and clave_item() for a single wallpaper. A
// second cell with the same key would replace the first in the map.
CeldaWidget* App::_celda(const std::string& clave, const QString& texto, bool negrita,
                         bool centrada, QWidget* padre) {
    const QFont f = negrita ? fuente_ui(9, true) : fuente_ui(PUNTOS_FUENTE);
    auto* w = new CeldaWidget(texto, f, centrada ? Qt::AlignHCenter : Qt::AlignLeft,
                              centrada ? 0 : 6, padre);
    const QColor normal = palette().color(QPalette::WindowText);
    w->setProperty("color_normal", normal);
    w->al_clic = [this, clave] { _alternar(clave); };
    w->al_clic_derecho = [this, clave](const QPoint& p) { _menu_de_celda(p, clave); };
    celdas_[clave] = w;
    return w;
}

// Lays out one collage type as a grid: title in row 0, period headings in row 1, then one row per
// size. Column 0 holds the row labels, the odd columns hold the periods and the even ones from 2
// on are left for the separators.
QWidget* App::_armar_collage(std::string_view tipo, QWidget* padre) {
    const std::string& id = a_.idioma;
    const std::string t(tipo);
    QGroupBox* g = marco(padre, 8, 4, 8, 6);
    auto* rejilla = new QGridLayout(g);
    margenes(rejilla, g);
    rejilla->setHorizontalSpacing(0);
    rejilla->setVerticalSpacing(2);
    rejilla->addWidget(_celda("blq:" + t, q(idiomas::t(id, t)), true, false, g), 0, 0, 1, 11);
    rejilla->setColumnMinimumWidth(0, 56);
    int c = 1;
    for (auto p : lastfm_datos::ORDEN_PERIODOS) {
        const std::string per(p);
        rejilla->addWidget(
            _celda("col:" + t + ":" + per, q(idiomas::t(id, "cor_" + per)), false, true, g), 1, c,
            Qt::AlignHCenter);
        rejilla->setColumnMinimumWidth(c, 48);
        c += 2;
    }
    // Rows 0 and 1 are taken by the title and the headings. After the loop fila is one past the
    // last row: with three sizes they fill rows 2 to 4 and fila ends at 5.
    int fila = 2;
    for (int n : lastfm_datos::CANTIDADES_COLLAGE) {
        rejilla->addWidget(
            _celda("fil:" + t + ":" + std::to_string(n),
                   q(idiomas::t(id, "top") + " " + std::to_string(n)), false, false, g),
            fila, 0);
        c = 1;
        for (auto p : lastfm_datos::ORDEN_PERIODOS) {
            rejilla->addWidget(
                _celda(lastfm_datos::clave_item(tipo, p, n), QString(), false, true, g), fila, c,
                Qt::AlignHCenter);
            c += 2;
        }
        ++fila;
    }
    // Thin separators between the period columns, 3 px free on each side.
    for (int sep = 2; sep <= 10; sep += 2) {
        auto* raya = new QFrame(g);
        raya->setFixedWidth(1);
        // A frame without a frame style paints nothing by itself; the line is its background,
        // filled with the Window colour set below.
        raya->setAutoFillBackground(true);
        QPalette p = raya->palette();
        p.setColor(QPalette::Window, QColor(RAYA));
        raya->setPalette(p);
        rejilla->setColumnMinimumWidth(sep, 7);
        // Starts at the headings in row 1, so the span is fila - 1: with fila at 5 it covers rows
        // 1 to 4 and leaves the title row free.
        rejilla->addWidget(raya, 1, sep, fila - 1, 1, Qt::AlignHCenter);
    }
    return g;
}

QWidget* App::_armar_abajo(QWidget* padre) {
    const std::string& id = a_.idioma;
    auto* abajo = new QWidget(padre);
    auto* fila = new QHBoxLayout(abajo);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);

    auto* izq = new QVBoxLayout();
    izq->setSpacing(0);
    lienzo_ = new Lienzo(editor_, abajo);
    izq->addWidget(lienzo_);
    izq->addSpacing(6);
    caja_previa_ = new QWidget(abajo);
    caja_previa_->setFixedHeight(26);
    auto* en_caja = new QHBoxLayout(caja_previa_);
    en_caja->setContentsMargins(0, 0, 0, 0);
    boton_previa_ = new QPushButton(q(idiomas::t(id, "crear_previa")), caja_previa_);
    // A rebuild can happen while a job is running; the new button then starts disabled, as do
    // Apply and the progress bar's visibility in the other parts.
    boton_previa_->setEnabled(!trabajos_.ocupado());
    QObject::connect(boton_previa_, &QPushButton::clicked, this, [this] { _vista_previa(); });
    en_caja->addWidget(boton_previa_);
    izq->addWidget(caja_previa_, 0, Qt::AlignLeft);
    izq->addStretch(1);
    fila->addLayout(izq);
    fila->addSpacing(10);

    auto* der = new QVBoxLayout();
    der->setSpacing(0);
    for (std::string_view tipo : DE_UNA_FILA) {
        const std::string t(tipo);
        QGroupBox* g = marco(abajo, 8, 2, 8, 4);
        auto* rejilla = new QGridLayout(g);
        margenes(rejilla, g);
        rejilla->setHorizontalSpacing(0);
        rejilla->setVerticalSpacing(1);
        rejilla->addWidget(_celda("blq:" + t, q(idiomas::t(id, t)), true, false, g), 0, 0, 1, 5);
        // The count is part of the cell's key, so it must be the one that belongs to the type: 1
        // for "tema", PALABRAS_SOPA for the other one-row types.
        const int n = t == "tema" ? 1 : lastfm_datos::PALABRAS_SOPA;
        int c = 0;
        for (auto p : lastfm_datos::ORDEN_PERIODOS) {
            rejilla->addWidget(_celda(lastfm_datos::clave_item(tipo, p, n),
                                      q(idiomas::t(id, "cor_" + std::string(p))), false, false, g),
                               1, c++);
        }
        // The empty column after six periods (0 to 5) takes the spare width, which keeps the cells
        // together on the left.
        rejilla->setColumnStretch(6, 1);
        der->addWidget(g);
        der->addSpacing(4);
    }
    QGroupBox* simples = marco(abajo, 8, 2, 8, 4);
    auto* rejilla = new QGridLayout(simples);
    margenes(rejilla, simples);
    rejilla->setVerticalSpacing(1);
    int fila_simple = 0;
    for (std::string_view tipo : SIMPLES) {
        const std::string t(tipo);
        // These types have no period or size to choose, so "overall" and 1 fill those two places
        // of the key.
        rejilla->addWidget(_celda(lastfm_datos::clave_item(tipo, "overall", 1),
                                  q(idiomas::t(id, t)), true, false, simples),
                           fila_simple++, 0);
    }
    // The colours continue in the same grid, from the first row left free: after three single
    // cells that is row 3.
    _armar_colores(rejilla, fila_simple);
    der->addWidget(simples);
    der->addStretch(1);
    fila->addLayout(der, 1);
    return abajo;
}

QWidget* App::_armar_pie(QWidget* padre) {
    const std::string& id = a_.idioma;
    auto* pie = new QWidget(padre);
    auto* fila = new QHBoxLayout(pie);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(5);
    const std::pair<const char*, std::function<void()>> botones[] = {
        {"marcar_todo", [this] { _todo(true); }},
        {"desmarcar_todo", [this] { _todo(false); }},
        {"restablecer", [this] { _restablecer(); }},
    };
    for (const auto& [clave, accion] : botones) {
        auto* b = new QPushButton(q(idiomas::t(id, clave)), pie);
        // connect copies the function object, so the button keeps working after the local array is
        // gone.
        QObject::connect(b, &QPushButton::clicked, this, accion);
        fila->addWidget(b);
        botones_pie_.push_back(b);
    }
    // The row's own spacing already gives 5 px; the other 7 bring the counter to 12 px from the
    // last button.
    fila->addSpacing(12 - 5);
    contador_ = new QLabel(pie);
    contador_->setFont(fuente_ui(PUNTOS_FUENTE));
    color_texto(contador_, QColor("#555555"));
    fila->addWidget(contador_);
    fila->addStretch(1);

    aplicar_ = new QPushButton(q(idiomas::t(id, "aplicar")), pie);
    // As wide as the longer of its two labels plus two characters (at least 12), so that it keeps
    // its width when its label changes.
    const QFontMetrics fm(aplicar_->font());
    // Lengths are taken from QString because std::string would count bytes, and an accented letter
    // has two in UTF-8. Labels of 7 and 13 letters give 15; labels of 4 and 6 give 8, raised to
    // 12.
    const int letras =
        std::max<int>(12, std::max(QString::fromStdString(idiomas::t(id, "aplicar")).size(),
                                   QString::fromStdString(idiomas::t(id, "activar")).size()) +
                              2);
    aplicar_->setMinimumWidth(fm.horizontalAdvance(QString(letras, 'x')));
    aplicar_->setEnabled(!trabajos_.ocupado());
    QObject::connect(aplicar_, &QPushButton::clicked, this, [this] { _aplicar(); });
    fila->addWidget(aplicar_);
    return pie;
}

// The bar is an ordinary frame inside the central widget, not the main window's own status bar, so
// its height is part of the size the central layout reports.
QWidget* App::_armar_barra_estado(QWidget* padre) {
    auto* barra = new QFrame(padre);
    barra->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(8, 3, 8, 3);
    fila->setSpacing(0);
    estado_ = new TextoDeEstado(barra);
    estado_->setFont(fuente_ui(PUNTOS_FUENTE));
    // The text has the row's only stretch and takes the width that the progress bar, the link and
    // the version leave over.
    fila->addWidget(estado_, 1);
    progreso_ = new QProgressBar(barra);
    progreso_->setRange(0, 0);  // indeterminate
    progreso_->setFixedWidth(170);
    progreso_->setTextVisible(false);
    // Limited to the height of one line of text, so that the bar does not make the row taller when
    // it appears.
    progreso_->setMaximumHeight(QFontMetrics(estado_->font()).height());
    progreso_->setVisible(trabajos_.ocupado());
    fila->addSpacing(12);
    fila->addWidget(progreso_);
    fila->addSpacing(12);
    auto* powered = new Enlace("Powered by AudioScrobbler", QColor("#2a6ebb"), 8, barra);
    powered->al_clic = [this] {
        if (s_.abrir_web) s_.abrir_web(LASTFM_INICIO);
    };
    fila->addWidget(powered);
    fila->addSpacing(10);
    auto* version = etiqueta(QString("v") + version::VERSION, barra, fuente_ui(8));
    color_texto(version, QColor("#8a8a90"));
    fila->addWidget(version);
    return barra;
}

}  // namespace app
