// Linux: the entry is an autostart file of the desktop session.
#include "window/arranque.hpp"

namespace app {

TextosDeArranque textos_de_arranque() {
    return {"arrancar_con_sesion", "arranque_sesion_si", "arranque_sesion_no"};
}

}  // namespace app
