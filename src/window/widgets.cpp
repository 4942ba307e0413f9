/*
 * Paints the window's own widgets and turns mouse and keyboard input into calls to optional
 * callbacks, or, in the preview canvas, to the shared EditorArea. Setters store the new look and
 * request a repaint; the paint handlers then draw from the stored state. The canvas works in
 * pixels and scales the editor's fractional coordinates when drawing.
 */
#include "window/widgets.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace app {

namespace {
constexpr int SEPARACION_TEXTO = 2;  // the two spaces between image and text, in character cells

// The keyboard focus: a dotted frame just inside the widget.
void marcar_foco(QPainter& p, const QRect& r) {
    QPen pen(QColor("#3b6fd6"));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height. Without
    // the -1, a 100 by 20 widget would lose its right and bottom lines at x = 100 and y = 20.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
}  // namespace

CeldaWidget::CeldaWidget(const QString& texto, const QFont& fuente, Qt::Alignment alineacion,
                         int libre_derecha, QWidget* padre)
    : QWidget(padre), texto_(texto), alineacion_(alineacion), libre_derecha_(libre_derecha) {
    setFont(fuente);
    // Horizontally the hint is a lower limit and the cell may grow; its height stays fixed.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Tab reaches the cell, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// Needs no new layout: the size depends on the text, the font and the right gap, none of which
// change here.
void CeldaWidget::fijar(const QPixmap& casilla, const QColor& color, bool mano) {
    casilla_ = casilla;
    color_ = color;
    setCursor(mano ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Adds up image, two spaces, text and the free space at the right. Without a text the two spaces
// are left out as well. paintEvent derives its positions from this width, so the two must change
// together.
QSize CeldaWidget::sizeHint() const {
    const QFontMetrics fm(font());
    int ancho = LADO_CASILLA;
    if (!texto_.isEmpty())
        ancho += fm.horizontalAdvance(QString(SEPARACION_TEXTO, QChar(' ')) + texto_);
    return {ancho + libre_derecha_, std::max(LADO_CASILLA, fm.height()) + 2};
}

void CeldaWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QSize hint = sizeHint();
    int x = 0;
    // The free space at the right is not content and is left out of the centring. In a cell 200
    // wide with a hint of 120 and a gap of 20, the content is 100 wide and starts at x = 50.
    const int contenido = hint.width() - libre_derecha_;
    if (alineacion_ & Qt::AlignHCenter) x = (width() - contenido) / 2;
    const int y_casilla = (height() - LADO_CASILLA) / 2;
    p.drawPixmap(x, y_casilla, casilla_);
    if (!texto_.isEmpty()) {
        const QFontMetrics fm(font());
        p.setPen(color_);
        const int xt = x + LADO_CASILLA + fm.horizontalAdvance(QString(SEPARACION_TEXTO, ' '));
        p.drawText(QRect(xt, 0, width() - xt, height()), Qt::AlignVCenter | Qt::AlignLeft, texto_);
    }
    if (hasFocus()) marcar_foco(p, rect());
}

void CeldaWidget::keyPressEvent(QKeyEvent* e) {
    // A key without its callback falls through to the base class, which ignores it so that the
    // parent can handle it.
    if (e->key() == Qt::Key_Space && al_clic) {
        al_clic();
        return;
    }
    if (e->key() == Qt::Key_Menu && al_clic_derecho) {
        // The key has no pointer position, so the centre of the cell is used, in the global
        // coordinates the callback expects.
        al_clic_derecho(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(e);
}

// Acts on the press, without waiting for the release.
void CeldaWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && al_clic) al_clic();
    if (e->button() == Qt::RightButton && al_clic_derecho)
        al_clic_derecho(e->globalPosition().toPoint());
}

Enlace::Enlace(const QString& texto, const QColor& color, double puntos, QWidget* padre)
    : QLabel(texto, padre) {
    setFont(fuente_ui(puntos, false, true));
    QPalette pal = palette();
    // WindowText is the palette role QLabel draws its text with.
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

void Enlace::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && al_clic) al_clic();
}

// Keeps a reference, so the editor must outlive the canvas. The fixed size lets the painting use
// the preview constants, and mouse tracking brings the moves without a button that the cursor
// change depends on.
Lienzo::Lienzo(EditorArea& editor, QWidget* padre) : QWidget(padre), editor_(editor) {
    setFixedSize(ANCHO_PREVIA, ALTO_PREVIA);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

// Text and picture exclude each other: setting one clears the other, and tiene_imagen relies on
// that.
void Lienzo::texto(const QString& t) {
    imagen_ = QImage();
    texto_ = t;
    update();
}

void Lienzo::imagen(const QImage& img) {
    imagen_ = img;
    texto_.clear();
    update();
}

void Lienzo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor("#1b1b1e"));
    const int cx = ANCHO_PREVIA / 2, cy = ALTO_PREVIA / 2;  // (196, 122)
    if (!imagen_.isNull()) {
        // Drawn at its own size, centred on the canvas: a picture of 300 by 200 starts at (196 -
        // 150, 122 - 100) = (46, 22).
        p.drawImage(cx - imagen_.width() / 2, cy - imagen_.height() / 2, imagen_);
    } else if (!texto_.isEmpty()) {
        p.setPen(QColor("#777777"));
        p.setFont(fuente_ui(10));
        p.drawText(QRect(0, 0, ANCHO_PREVIA, 2 * cy), Qt::AlignCenter, texto_);
    }
    // The content area: dashed 4 on, 3 off, and the eight handles.
    const auto& a = editor_.area();
    QPen raya(QColor("#f0f0f4"));
    raya.setWidth(1);
    // The pattern counts in pen widths, so the width of 1 set above makes these pixels.
    raya.setDashPattern({4, 3});
    p.setPen(raya);
    p.setBrush(Qt::NoBrush);
    // The area holds left, top, right and bottom as fractions of the canvas; 0.5 falls halfway
    // across it.
    p.drawRect(QRectF(QPointF(a[0] * ANCHO_PREVIA, a[1] * ALTO_PREVIA),
                      QPointF(a[2] * ANCHO_PREVIA, a[3] * ALTO_PREVIA)));
    p.setPen(QColor("#31313a"));
    p.setBrush(QColor("#f0f0f4"));
    // Drawn after the outline, so the filled handles cover the dashes beneath them.
    for (const auto& n : editor_.nodos()) {
        const double x = n.x * ANCHO_PREVIA, y = n.y * ALTO_PREVIA;
        // LADO_NODO is half a side here: the square reaches that far from the node in each
        // direction.
        p.drawRect(QRectF(x - LADO_NODO, y - LADO_NODO, 2 * LADO_NODO, 2 * LADO_NODO));
    }
}

void Lienzo::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    editor_.tomar(e->position().x(), e->position().y());
}

void Lienzo::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    // While the left button is down the move belongs to the drag, and the return keeps the cursor
    // as it was. A repaint is requested only when the editor reports a change.
    if (e->buttons() & Qt::LeftButton) {
        if (editor_.arrastrar(pos.x(), pos.y())) update();
        return;
    }
    // With nothing held, the cursor only hints whether the pointer is inside the area.
    if (!editor_.agarre())
        setCursor(editor_.adentro(pos.x(), pos.y()) ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void Lienzo::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) editor_.soltar();
}

void Lienzo::keyPressEvent(QKeyEvent* e) {
    // The step is in preview pixels, like the mouse positions passed to the editor.
    const double paso = (e->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    double dx = 0, dy = 0;
    switch (e->key()) {
        case Qt::Key_Left:
            dx = -paso;
            break;
        case Qt::Key_Right:
            dx = paso;
            break;
        case Qt::Key_Up:
            dy = -paso;
            break;
        case Qt::Key_Down:
            dy = paso;
            break;
        default:
            // Other keys, Tab among them, must keep their usual handling.
            QWidget::keyPressEvent(e);
            return;
    }
    if (editor_.desplazar(dx, dy)) update();
}

MarcoClicable::MarcoClicable(QWidget* padre) : QFrame(padre) {}

void MarcoClicable::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && al_clic) al_clic();
}

void MarcoClicable::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && al_clic) {
        al_clic();
        return;
    }
    QFrame::keyPressEvent(e);
}

void MarcoClicable::paintEvent(QPaintEvent* e) {
    // The base class paints first, so that the focus frame lies on top of it.
    QFrame::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    marcar_foco(p, rect());
}

TextoDeEstado::TextoDeEstado(QWidget* padre) : QLabel(padre) {
    // Ignored makes the layout disregard the hint's width, so a long text cannot widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TextoDeEstado::poner(const QString& texto) {
    setText(texto);
    // The tooltip tells the whole text only when the bar cannot.
    setToolTip(fontMetrics().horizontalAdvance(texto) > contentsRect().width() ? texto : QString());
    update();
}

QSize TextoDeEstado::sizeHint() const {
    return {0, fontMetrics().height()};
}

void TextoDeEstado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    // Folds line breaks and runs of blanks into single spaces, since there is room for one line
    // only.
    const QString linea = text().simplified();
    // Shortened again at each paint, so the text follows the current width. Cutting the middle
    // keeps both the start and the end of a path readable.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(linea, Qt::ElideMiddle, r.width()));
}

}  // namespace app
