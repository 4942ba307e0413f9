// The few widgets of our own: a grid cell (check image and text), a clickable link label and the
// preview canvas with the content-area outline. They draw and report clicks; the window decides.
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "window/dibujos.hpp"
#include "window/editor_area.hpp"

namespace app {

// The desktop's interface font at a point size ("Segoe UI" on Windows).
QFont fuente_ui(double puntos, bool negrita = false, bool subrayada = false);

// A check image and, when there is a text, two spaces and the text to its right.
class CeldaWidget : public QWidget {
  public:
    CeldaWidget(const QString& texto, const QFont& fuente, Qt::Alignment alineacion,
                int libre_derecha, QWidget* padre);

    void fijar(const QPixmap& casilla, const QColor& color, bool mano);
    const QString& texto() const { return texto_; }
    const QColor& color() const { return color_; }

    std::function<void()> al_clic;
    std::function<void(const QPoint& global)> al_clic_derecho;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Space toggles the cell, the menu key opens its preview menu.
    void keyPressEvent(QKeyEvent*) override;

  private:
    QString texto_;
    QPixmap casilla_;
    QColor color_;
    Qt::Alignment alineacion_;
    int libre_derecha_;
};

// A label that opens something when clicked (hand cursor, underlined).
class Enlace : public QLabel {
  public:
    Enlace(const QString& texto, const QColor& color, double puntos, QWidget* padre);
    std::function<void()> al_clic;

  protected:
    void mousePressEvent(QMouseEvent*) override;
};

// A frame that acts on a left click, or on Space once Tab has reached it (the colour swatches).
class MarcoClicable : public QFrame {
  public:
    explicit MarcoClicable(QWidget* padre);
    std::function<void()> al_clic;

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;
};

// The status text: it takes the width the window gives it and never asks for more, so a long text
// (a file name, a path) is shortened in the middle with "…" and shown whole in its tooltip.
class TextoDeEstado : public QLabel {
  public:
    explicit TextoDeEstado(QWidget* padre);
    void poner(const QString& texto);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The preview canvas: a dark background, one picture or one placeholder text, and over either the
// dashed content area with its eight handles. Mouse events go to the area editor.
class Lienzo : public QWidget {
  public:
    Lienzo(EditorArea& editor, QWidget* padre);

    void texto(const QString& t);
    void imagen(const QImage& img);
    bool tiene_imagen() const { return !imagen_.isNull(); }
    const QImage& imagen_actual() const { return imagen_; }
    const QString& texto_actual() const { return texto_; }

    QSize sizeHint() const override { return {ANCHO_PREVIA, ALTO_PREVIA}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // Arrow keys move the content area by a pixel, by ten with Shift.
    void keyPressEvent(QKeyEvent*) override;

  private:
    EditorArea& editor_;
    QImage imagen_;
    QString texto_;
};

}  // namespace app
