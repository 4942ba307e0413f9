/*
 * Builds the keys that name rotation items and the sorted factory list of them; predeterminados
 * composes its keys through clave_item, except the three constants already spelled out in the
 * header.
 */
#include "listening/periodos.hpp"

#include <algorithm>

namespace lastfm_datos {

std::string clave_item(std::string_view tipo, std::string_view periodo, int cantidad) {
    std::string clave(tipo);
    clave += '|';
    clave += periodo;
    clave += '|';
    clave += std::to_string(cantidad);
    return clave;
}

std::vector<std::string> predeterminados() {
    std::vector<std::string> lista;
    // 2 types by 4 periods by 5 counts give 40 keys; 7day and 3month are left out here.
    for (std::string_view tipo : {"bandas", "discos"}) {
        for (std::string_view periodo : {"1month", "6month", "12month", "overall"}) {
            for (int n : CANTIDADES_COLLAGE) lista.push_back(clave_item(tipo, periodo, n));
        }
    }
    for (std::string_view periodo : {"12month", "overall"}) {
        lista.push_back(clave_item("sopa_bandas", periodo, PALABRAS_SOPA));
    }
    // Adds 6 keys, as does "tema" below; with 40 collages, 2 "sopa_bandas" and 3 constants that
    // makes 57.
    for (std::string_view periodo : ORDEN_PERIODOS) {
        lista.push_back(clave_item("sopa_generos", periodo, PALABRAS_SOPA));
    }
    for (std::string_view periodo : ORDEN_PERIODOS) lista.push_back(clave_item("tema", periodo, 1));
    lista.emplace_back(SIN_PERIODO);
    lista.emplace_back(SIN_PERIODO_HORARIOS);
    lista.emplace_back(SIN_PERIODO_DISCO);
    // std::string compares as unsigned bytes, which for UTF-8 is code-point order.
    std::sort(lista.begin(), lista.end());
    return lista;
}

}  // namespace lastfm_datos
