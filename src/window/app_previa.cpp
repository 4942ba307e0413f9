// The preview canvas, the typeface samples, the colour swatches and the grid cells' preview menu.
#include <random>

#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/estado.hpp"
#include "foundation/idiomas.hpp"
#include "listening/datos.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/modos_colores.hpp"
#include "window/app.hpp"
#include "window/dibujos.hpp"
#include "window/qimagen.hpp"
#include "window/rejilla.hpp"
#include "window/widgets.hpp"

namespace app {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A label that runs something when clicked.
class Clicable : public QLabel {
  public:
    using QLabel::QLabel;
    // May stay empty, in which case a click does nothing.
    std::function<void()> al_clic;

  protected:
    // Reacts to the press rather than the release, and only to the left button.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && al_clic) al_clic();
    }
};

// Order of the rows from top to bottom. Each name is also the value kept in a_.fuentes and the key
// into radios_fuentes_ and muestras_.
constexpr const char* ORDEN_JUEGOS[] = {"segoe", "titular", "editorial"};

}  // namespace

// Builds one row per typeface set with a blank sample, so the group appears at once;
// _buscar_ejemplo then tries to fill the samples in the background.
void App::_armar_muestras(QGroupBox* marco) {
    auto* col = new QVBoxLayout(marco);
    col->setContentsMargins(8, 4, 8, 6);
    col->setSpacing(3);
    const QPixmap vacia = QPixmap::fromImage(a_qimage(muestra_vacia()));
    for (const char* juego : ORDEN_JUEGOS) {
        auto* fila = new QHBoxLayout();
        fila->setSpacing(2);
        // Sharing marco as parent makes Qt treat these radios as one exclusive group.
        auto* radio = new QRadioButton(marco);
        // Set before the signal is connected, so building the rows does not count as a choice by
        // the user.
        radio->setChecked(a_.fuentes == juego);
        const std::string nombre = juego;
        // toggled also fires for the radio that goes off, so only the one going on may write the
        // choice.
        QObject::connect(radio, &QRadioButton::toggled, this, [this, nombre](bool si) {
            if (si) _elegir_fuentes(nombre);
        });
        fila->addWidget(radio, 0, Qt::AlignTop);
        auto* etiqueta = new Clicable(marco);
        etiqueta->setPixmap(vacia);
        etiqueta->setCursor(Qt::PointingHandCursor);
        // Goes through the radio, so a click on the sample follows the same path as a click on the
        // button, and a second click on the chosen one emits nothing.
        etiqueta->al_clic = [radio] { radio->setChecked(true); };
        fila->addWidget(etiqueta, 0, Qt::AlignTop);
        fila->addStretch(1);
        col->addLayout(fila);
        radios_fuentes_[nombre] = radio;
        muestras_[nombre] = etiqueta;
    }
    // The new labels are blank, so the record of what the old ones showed no longer holds.
    muestra_actual_.clear();
    _buscar_ejemplo();
}

void App::_elegir_fuentes(const std::string& nombre) {
    a_.fuentes = nombre;
}

// Asks for an artist and album to set in the samples. With no source to ask, or when the request
// fails, the samples stay as they are and no message appears.
void App::_buscar_ejemplo() {
    if (!s_.top_disco || !s_.lanzar) return;
    // Without a Last.fm user there is nothing to ask for (the request would only fail), and this
    // computer's player keeps no list to take an example from.
    if (datos::es_sistema(cfg_)) return;
    // Spotify needs no user name here; for the remaining service a missing, non-text or empty one
    // ends the search.
    if (!datos::es_spotify(cfg_)) {
        const auto usuario = cfg_.find("usuario");
        if (usuario == cfg_.end() || !usuario->is_string() || usuario->get<std::string>().empty())
            return;
    }
    // Outside the busy state: it may run beside a job. Only the queue reaches the window.
    s_.lanzar([cola = cola_, cfg = cfg_, top = s_.top_disco, this] {
        std::optional<std::pair<std::string, std::string>> r;
        try {
            r = top(cfg);
        } catch (...) {
            r.reset();
        }
        // The labels are touched only when the window's thread empties the queue, never from this
        // worker.
        if (r) cola->poner([this, r] { _refrescar_muestras(r->first, r->second); });
    });
}

void App::_refrescar_muestras(const std::string& artista, const std::string& album) {
    for (auto& [juego, etiqueta] : muestras_) {
        try {
            etiqueta->setPixmap(QPixmap::fromImage(a_qimage(muestra(juego, artista, album))));
            // Written after the pixmap is set, so a typeface that throws keeps a record that
            // matches its old picture.
            muestra_actual_[juego] = artista + "\n" + album;
        } catch (const std::exception&) {
            // A typeface that cannot be opened keeps what the sample showed.
        }
    }
}

// Builds the swatches in column 1 of the given grid, beside its `filas` rows.
void App::_armar_colores(QGridLayout* rejilla, int filas) {
    auto* bloque = new QWidget();
    auto* col = new QVBoxLayout(bloque);
    col->setContentsMargins(24, 0, 0, 0);
    col->setSpacing(0);
    auto* titulo = new QLabel(q(idiomas::t(a_.idioma, "color")), bloque);
    titulo->setFont(fuente_ui(PUNTOS_FUENTE));
    col->addWidget(titulo);
    col->addSpacing(3);
    auto* muestras = new QGridLayout();
    muestras->setHorizontalSpacing(2);
    muestras->setVerticalSpacing(1);
    int i = 0;
    for (const auto& c : modos::COLORES) {
        const std::string nombre(c.nombre);
        auto* borde = new MarcoClicable(bloque);
        // Without this Qt would not paint the palette's Window colour, which _pintar_color_elegido
        // uses to mark the choice.
        borde->setAutoFillBackground(true);
        borde->setLineWidth(2);
        auto* dentro = new QHBoxLayout(borde);
        dentro->setContentsMargins(2, 2, 2, 2);
        auto* relleno = new MarcoClicable(borde);
        relleno->setFixedSize(15, 15);
        relleno->setAutoFillBackground(true);
        QPalette p = relleno->palette();
        p.setColor(QPalette::Window, QColor(c.color[0], c.color[1], c.color[2]));
        relleno->setPalette(p);
        dentro->addWidget(relleno);
        borde->setCursor(Qt::PointingHandCursor);
        relleno->setCursor(Qt::PointingHandCursor);
        borde->setFocusPolicy(Qt::TabFocus);  // Tab reaches the swatch, Space chooses it
        borde->setToolTip(q(idiomas::t(a_.idioma, "color_" + nombre)));
        relleno->setToolTip(borde->toolTip());
        // Both widgets need the callback, because a press on the inner square lands on that square
        // and not on its border.
        borde->al_clic = relleno->al_clic = [this, nombre] { _elegir_color(nombre); };
        // Five swatches to a row: the eighth has i = 7 and goes to row 1, column 2.
        muestras->addWidget(borde, i / 5, i % 5);
        marcos_color_[nombre] = borde;
        ++i;
    }
    col->addLayout(muestras);
    col->addStretch(1);
    // The block spans at least one row, even when `filas` is 0.
    rejilla->addWidget(bloque, 0, 1, std::max(1, filas), 1, Qt::AlignTop | Qt::AlignRight);
    rejilla->setColumnStretch(1, 1);
    // Has to come after the loop, since it marks the current colour through marcos_color_.
    _pintar_color_elegido();
}

void App::_elegir_color(const std::string& nombre) {
    a_.color = nombre;
    _pintar_color_elegido();
}

// Repaints every swatch, not just the new one, so the previous choice loses its mark. A colour
// name that matches none leaves all of them unmarked.
void App::_pintar_color_elegido() {
    for (auto& [nombre, marco] : marcos_color_) {
        const bool elegido = nombre == a_.color;
        QPalette p = marco->palette();
        p.setColor(QPalette::Window, QColor(elegido ? "#4a4a52" : "#f0f0f0"));
        marco->setPalette(p);
        marco->setFrameStyle(elegido ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    }
}

void App::_texto_previa(const QString& texto) {
    // Raising the counter makes a decode still under way in _mostrar_puesto too old to replace
    // this text.
    ++vez_previa_;
    previa_ = QImage();
    if (lienzo_) lienzo_->texto(texto);
}

void App::_mostrar_imagen(const QImage& img) {
    // Counts as a new showing, so an older background decode cannot cover this picture. The image
    // is kept in previa_ even while there is no canvas.
    ++vez_previa_;
    previa_ = img;
    if (lienzo_) lienzo_->imagen(previa_);
}

// Decodes on the calling thread. On failure it returns false before touching the canvas, so what
// was shown stays.
bool App::_pintar(const std::filesystem::path& ruta) {
    QImage img;
    try {
        img = a_qimage(para_previa(imagen::leer(ruta), ANCHO_PREVIA, ALTO_PREVIA));
    } catch (const std::exception&) {
        return false;
    }
    _mostrar_imagen(img);
    return true;
}

// Shows the wallpaper named in the saved state, from the puesto_ cache or by decoding it on a
// worker. Whatever is missing or unreadable on the way ends it silently.
void App::_mostrar_puesto() {
    std::filesystem::path ruta;
    std::filesystem::file_time_type cuando;
    try {
        const auto estado = now_playing::leer_estado();
        auto it = estado.find("ultima_ruta");
        if (it == estado.end() || !it->is_string()) return;
        ruta = ruta_utf8(it->get<std::string>());
        std::error_code ec;
        if (!std::filesystem::is_regular_file(ruta, ec)) return;
        cuando = std::filesystem::last_write_time(ruta, ec);
        if (ec) return;
    } catch (const std::exception&) {
        return;  // the placeholder stays
    }
    // Path and write time must both match, so a file rewritten under the same name is decoded
    // again.
    if (puesto_ && puesto_->ruta == ruta && puesto_->cuando == cuando) {
        _mostrar_imagen(puesto_->imagen);
        return;
    }
    // Decoding a 2560 x 1600 wallpaper takes a while: it is done off the window's thread and
    // arrives through the queue, unless something else was shown meanwhile.
    if (!s_.lanzar) return;
    // `vez` is the counter's value at the start. If it is 4 here and another preview raises it to
    // 5, the finished image is cached but not shown.
    s_.lanzar([cola = cola_, ruta, cuando, vez = vez_previa_, this] {
        QImage img;
        try {
            img = a_qimage(para_previa(imagen::leer(ruta), ANCHO_PREVIA, ALTO_PREVIA));
        } catch (const std::exception&) {
            return;
        }
        cola->poner([this, ruta, cuando, vez, img] {
            puesto_ = Puesto{ruta, cuando, img};
            if (vez == vez_previa_) _mostrar_imagen(img);
        });
    });
}

// Gives the preview box the summed width of the three bottom buttons plus 10: widths of 80, 90 and
// 100 make 280. It does nothing until all those widgets exist.
void App::_igualar_previa() {
    if (!caja_previa_ || !boton_previa_ || botones_pie_.size() != 3) return;
    int ancho = 5 * 2;
    // Before the first layout a button's width is Qt's placeholder, not its own.
    for (QPushButton* b : botones_pie_)
        ancho +=
            b->isVisible() ? std::max(b->width(), b->sizeHint().width()) : b->sizeHint().width();
    caja_previa_->setFixedSize(ancho, boton_previa_->sizeHint().height());
}

std::optional<std::string> App::previa_de_celda(const std::string& clave) const {
    const Celda* c = celda(clave);
    if (!c) return std::nullopt;
    // This overload of para_previa takes the settings and a cell and gives a key; the one used for
    // images is another function. An empty key means the cell has nothing to preview.
    const std::string k = para_previa(cfg_, *c);
    if (k.empty()) return std::nullopt;
    return k;
}

// Opens no menu at all for a cell without a preview.
void App::_menu_de_celda(const QPoint& global, const std::string& clave) {
    const auto item = previa_de_celda(clave);
    if (!item) return;
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu must outlive this call; it deletes itself on closing
    // instead of piling up under the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(q(idiomas::t(a_.idioma, "previa_de_este"))),
                     &QAction::triggered, this, [this, k = *item] { _vista_previa(k); });
    menu->popup(global);
}

// Generates a preview for the given key, or for a random one of the selection when none is given.
// With neither, it only shows a message.
void App::_vista_previa(std::optional<std::string> clave) {
    const Config cfg = _config_actual();
    if (!clave && !a_.seleccion.empty()) {
        std::random_device azar;
        // Both bounds are inclusive: three selected items give 0 to 2. The emptiness test above
        // keeps size() - 1 from wrapping round.
        std::uniform_int_distribution<std::size_t> d(0, a_.seleccion.size() - 1);
        clave = *std::next(a_.seleccion.begin(), static_cast<long>(d(azar)));
    }
    if (!clave) {
        if (s_.caja)
            s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "marca_uno"));
        return;
    }
    // The worker gets its own copies of the settings and the key, and the function it returns runs
    // later on the window's thread. If a job is already running, _en_hilo drops this request.
    _en_hilo([this, cfg, k = *clave, generar = s_.generar, avisar = _avisar()] {
        const auto ruta = generar(cfg, k, avisar);
        return std::function<void()>([this, ruta] { _mostrar_previa(ruta); });
    });
}

void App::_mostrar_previa(const std::optional<std::filesystem::path>& ruta) {
    // Comes first so that every way out frees the window. It also rewrites the status text, so the
    // file name has to be set after it.
    _ocupado(false);
    if (!ruta) {
        if (s_.caja)
            s_.caja(Caja::informacion, idiomas::t(a_.idioma, "titulo_app"),
                    idiomas::t(a_.idioma, "sin_datos"));
        return;
    }
    // A file that does not open is not reported as shown.
    if (!_pintar(*ruta)) {
        _estado(QString::fromStdString(idiomas::t(a_.idioma, "previa_ilegible",
                                                  texto_de_ruta(ruta->filename()).toStdString())));
        return;
    }
    _estado(texto_de_ruta(ruta->filename()));
}

}  // namespace app
