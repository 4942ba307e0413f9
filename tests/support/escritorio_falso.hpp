// A fake desktop with N monitors that records every call, installed as the process's platform
// for as long as the object lives (the system's platform comes back when it is destroyed).
//
//   prueba::EscritorioFalso escritorio(3);
//   ... code under test calls monitores::poner_en_cada_uno(...) ...
//   EXPECT_EQ(escritorio.fondos[2], ruta);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/monitores.hpp"

namespace prueba {

// One call that reached the fake desktop.
struct LlamadaEscritorio {
    // "abrir", "cuantos", "identificadores", "poner", "cerrar" (on an open object) or
    // "poner_fondo" (whole desktop through the module-level operation).
    std::string que;
    std::filesystem::path ruta;          // "poner", "poner_fondo"
    std::optional<std::string> monitor;  // "poner": the identifier, nothing for every monitor
    bool operator==(const LlamadaEscritorio&) const = default;
};

class EscritorioFalso {
  public:
    explicit EscritorioFalso(int monitores = 1);
    ~EscritorioFalso();
    EscritorioFalso(const EscritorioFalso&) = delete;
    EscritorioFalso& operator=(const EscritorioFalso&) = delete;

    // Identifier of the monitor at an index ("\\?\DISPLAY#FALSO#<i>").
    static std::string identificador(int i);

    // --- what the fake does (change freely before or between calls) ---
    int monitores;                      // monitors reported and listed
    bool falla_crear = false;           // abrir raises "no pude crear ... (0x80040154)"
    bool falla_cuenta = false;          // the count call fails: 0 and no identifiers
    std::optional<int> falla_poner_en;  // SetWallpaper fails on this monitor index...
    bool falla_poner_todos = false;     // ...or on every per-monitor call
    bool falla_fondo = false;           // whole-desktop set raises

    // --- what happened ---
    std::vector<LlamadaEscritorio> llamadas;
    std::vector<std::filesystem::path> fondos;  // current image of each monitor ("" = untouched)
    std::filesystem::path fondo_entero;         // last whole-desktop image (poner_fondo)
    int abiertos = 0;                           // objects created
    int cerrados = 0;                           // objects released (first cerrar only)

    // Calls whose `que` equals this.
    std::vector<LlamadaEscritorio> llamadas_de(const std::string& que) const;

  private:
    monitores::Plataforma plataforma();
};

}  // namespace prueba
