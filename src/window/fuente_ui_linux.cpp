// Linux: the desktop's own interface font, at the sizes the window is laid out for.
#include <QApplication>

#include "window/widgets.hpp"

namespace app {

QFont fuente_ui(double puntos, bool negrita, bool subrayada) {
    QFont f = QApplication::font();
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    f.setUnderline(subrayada);
    return f;
}

}  // namespace app
