/*
 * Keeps the grid of choices as one fixed table of cells, where headers list the leaf keys they
 * cover and a leaf lists itself. Marks, toggles and previews start from the cell's leaves that the
 * settings permit, so headers and leaves go through the same code. The selection is a set of leaf
 * keys held by the caller; what is read from the settings or the defaults is filtered first.
 */
#include "window/rejilla.hpp"

#include <algorithm>

#include "listening/datos.hpp"
#include "listening/periodos.hpp"

namespace app {

namespace {

using lastfm_datos::clave_item;
using lastfm_datos::ORDEN_PERIODOS;

std::vector<Celda> armar() {
    std::vector<Celda> r;
    for (std::string_view tipo : COLLAGES) {
        const auto& cantidades = lastfm_datos::CANTIDADES_COLLAGE;
        Celda bloque{"blq:" + std::string(tipo), TipoCelda::bloque, {}};
        // Quantity outside, period inside: the leaf cells are made from this list, so they come
        // row by row, and `para_previa` tries the first quantity's periods first.
        for (int n : cantidades)
            for (auto p : ORDEN_PERIODOS) bloque.hojas.push_back(clave_item(tipo, p, n));
        r.push_back(bloque);
        for (auto p : ORDEN_PERIODOS) {
            Celda col{"col:" + std::string(tipo) + ":" + std::string(p), TipoCelda::columna, {}};
            for (int n : cantidades) col.hojas.push_back(clave_item(tipo, p, n));
            r.push_back(col);
        }
        for (int n : cantidades) {
            Celda fil{"fil:" + std::string(tipo) + ":" + std::to_string(n), TipoCelda::fila, {}};
            for (auto p : ORDEN_PERIODOS) fil.hojas.push_back(clave_item(tipo, p, n));
            r.push_back(fil);
        }
        for (const auto& h : bloque.hojas) r.push_back({h, TipoCelda::hoja, {h}});
    }
    for (std::string_view tipo : DE_UNA_FILA) {
        const int n = tipo == "tema" ? 1 : lastfm_datos::PALABRAS_SOPA;
        Celda bloque{"blq:" + std::string(tipo), TipoCelda::bloque, {}};
        for (auto p : ORDEN_PERIODOS) bloque.hojas.push_back(clave_item(tipo, p, n));
        r.push_back(bloque);
        for (const auto& h : bloque.hojas) r.push_back({h, TipoCelda::hoja, {h}});
    }
    for (std::string_view tipo : SIMPLES) {
        const std::string h = clave_item(tipo, "overall", 1);
        r.push_back({h, TipoCelda::simple, {h}});
    }
    return r;
}

// Every cell of the grid: per collage grid its block header, column headers, row headers and
// leaves; per one-row block its header and leaves; then the single cells.
const std::vector<Celda>& celdas() {
    // Built once and never modified, so the pointers `celda` returns stay valid while the program
    // runs.
    static const std::vector<Celda> todas = armar();
    return todas;
}

}  // namespace

const Celda* celda(std::string_view clave) {
    for (const auto& c : celdas())
        if (c.clave == clave) return &c;
    return nullptr;
}

const std::vector<std::string>& hojas() {
    static const std::vector<std::string> todas = [] {
        std::vector<std::string> r;
        // A header's key, beginning with "blq:", "col:" or "fil:", names a group and must not
        // enter a selection.
        for (const auto& c : celdas())
            if (c.tipo == TipoCelda::hoja || c.tipo == TipoCelda::simple) r.push_back(c.clave);
        return r;
    }();
    return todas;
}

namespace {

// The leaves of a cell that the configured service can give, in the cell's order.
std::vector<std::string> disponibles(const Config& cfg, const Celda& c) {
    std::vector<std::string> r;
    for (const auto& h : c.hojas)
        if (datos::permitido(cfg, h)) r.push_back(h);
    return r;
}

}  // namespace

Marca marca(const Config& cfg, const Celda& c, const Seleccion& sel) {
    const auto libres = disponibles(cfg, c);
    if (libres.empty()) return Marca::no_disponible;
    // Only permitted leaves count: with 3 available and 2 of them chosen the mark is partial,
    // whatever `sel` holds for the others.
    const auto dentro = std::count_if(libres.begin(), libres.end(),
                                      [&](const std::string& h) { return sel.contains(h); });
    if (dentro == 0) return Marca::vacia;
    return dentro == static_cast<long>(libres.size()) ? Marca::marcada : Marca::parcial;
}

bool alternar(const Config& cfg, const Celda& c, Seleccion& sel) {
    const auto libres = disponibles(cfg, c);
    if (libres.empty()) return false;
    // A partial cell is filled, not cleared: with 2 of 3 available leaves chosen, the first call
    // adds the third and the next removes all three. Leaves not permitted keep their state in
    // `sel`.
    const bool todas = std::all_of(libres.begin(), libres.end(),
                                   [&](const std::string& h) { return sel.contains(h); });
    for (const auto& h : libres) {
        if (todas) {
            sel.erase(h);
        } else {
            sel.insert(h);
        }
    }
    return true;
}

Seleccion todas_disponibles(const Config& cfg) {
    Seleccion r;
    for (const auto& h : hojas())
        if (datos::permitido(cfg, h)) r.insert(h);
    return r;
}

Seleccion depurar(const Config& cfg, const Seleccion& sel) {
    Seleccion r;
    const auto& todas = hojas();
    // Keys that are no leaf of the grid are dropped first, so `permitido` is asked only about
    // known ones.
    for (const auto& k : sel)
        if (std::find(todas.begin(), todas.end(), k) != todas.end() && datos::permitido(cfg, k))
            r.insert(k);
    return r;
}

Seleccion seleccion_de(const Config& cfg) {
    Seleccion sel;
    // A missing or non-array `incluidos` gives an empty selection, and entries that are not
    // strings are passed over.
    if (auto it = cfg.find("incluidos"); it != cfg.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_string()) sel.insert(v.get<std::string>());
    return depurar(cfg, sel);
}

Seleccion seleccion_de_fabrica(const Config& cfg) {
    const auto lista = lastfm_datos::predeterminados();
    return depurar(cfg, Seleccion(lista.begin(), lista.end()));
}

std::string para_previa(const Config& cfg, const Celda& c) {
    const auto libres = disponibles(cfg, c);
    // The first available leaf stands for the whole cell; an empty text means none is available.
    return libres.empty() ? std::string() : libres.front();
}

}  // namespace app
