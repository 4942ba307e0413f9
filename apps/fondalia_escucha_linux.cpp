// The players' listener on Linux: `fondalia --escuchar` becomes this program, and each step is a
// pass of the main executable beside it.
#include "engine/escucha_aparte.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

int main() {
    return now_playing::escuchar_aparte(rutas::carpeta_del_programa() / "fondalia");
}
