// Windows: the system's interface typeface, Segoe UI.
#include "window/widgets.hpp"

namespace app {

QFont fuente_ui(double puntos, bool negrita, bool subrayada) {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    f.setUnderline(subrayada);
    return f;
}

}  // namespace app
