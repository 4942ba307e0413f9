// Windows: the entry is the Startup folder's shortcut.
#include "window/arranque.hpp"

namespace app {

TextosDeArranque textos_de_arranque() {
    return {"arrancar_con_windows", "arranque_si", "arranque_no"};
}

}  // namespace app
