#include "foundation/nombres.hpp"

#include <algorithm>
#include <initializer_list>

#include "foundation/rutas.hpp"

namespace nombres {

// NTFS and the Windows path functions bound a name in UTF-16 units.
Medida medida_del_sistema() {
    return Medida::utf16;
}

std::size_t limite_del_sistema() {
    // Names go straight into these folders; the native form of a path is UTF-16.
    std::size_t carpeta = 0;
    for (const auto* f : {&rutas::AHORA(), &rutas::RESUMEN(), &rutas::CURADOS(),
                          &rutas::CACHE_TAPAS(), &rutas::DATOS()})
        carpeta = std::max(carpeta, f->native().size());
    return limite_en_carpeta(carpeta, MAX_RUTA_WINDOWS);
}

}  // namespace nombres
