// Shared pieces of the engine tests: a clock that stands still until moved, fake pass pieces, a
// fake desktop, and the log read back without its time stamps.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/estado.hpp"
#include "engine/piezas.hpp"
#include "engine/rotacion.hpp"
#include "support/escritorio_falso.hpp"
#include "support/reloj_falso.hpp"
#include "support/temporal.hpp"

namespace prueba {

// What the fake summary renderer gives for one item key.
struct Respuesta {
    std::optional<std::filesystem::path> ruta;  // nothing: no data
    std::optional<std::string> error;           // raises this text
};

// Data folder, fake desktop, fixed clock and fake pieces for every test.
class ConMotor : public ConDatos {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Log messages written so far, without the time stamp.
    std::vector<std::string> log() const;

    // Creates a small file in the picture folder standing for a rendered wallpaper.
    std::filesystem::path fondo(const std::string& nombre) const;

    // Items `prefijo|7day|<i>` for i in [0, n).
    static std::vector<std::string> items(int n, const std::string& prefijo = "discos");

    EscritorioFalso escritorio{1};
    std::shared_ptr<RelojFalso> reloj = std::make_shared<RelojFalso>(1'700'000'000.0);

    // The fake pieces: `respuestas` by item key (unknown keys have no data), what was asked.
    std::map<std::string, Respuesta> respuestas;
    std::vector<std::string> generados;
    std::optional<now_playing::Actual> suena;
    std::optional<std::string> falla_sonando;
    std::vector<now_playing::Actual> interrupciones;
    std::vector<std::string> orden;  // "rotacion" / "interrumpir", in the order they happened
};

}  // namespace prueba
