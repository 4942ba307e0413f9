// On Windows the resident loop runs each pass inside its own process: there is no fork, and a
// process started per pass would pay the program's whole start-up every time. The memory a pass
// leaves behind is handed back every few passes instead (devolver_memoria).
#include "desktop/residentes.hpp"

namespace residentes {

std::optional<std::string> correr_pasada_aparte(const std::function<void()>& pasada) {
    pasada();
    return std::nullopt;
}

}  // namespace residentes
