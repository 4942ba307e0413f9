// The content-area editor's rules: eight handles on the preview, a drag that resizes the area
// keeping the wallpaper's shape, and a drag inside it that moves it. Pointer positions are canvas
// pixels; the area is kept in fractions of the wallpaper.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "window/ajustes.hpp"

namespace app {

inline constexpr int ANCHO_PREVIA = 392;
inline constexpr int ALTO_PREVIA = ANCHO_PREVIA * 1600 / 2560;  // 245
// Half the side of a handle's square, in pixels.
inline constexpr int LADO_NODO = 5;
// Smallest width or height of the area, as a fraction.
inline constexpr double MINIMO_AREA = 0.12;
// A press grabs a handle closer than this many pixels (squared: 144).
inline constexpr int RADIO_AGARRE = 12;

struct Nodo {
    std::string_view nombre;  // "no", "ne", "so", "se", "n", "s", "o", "e"
    double x, y;              // fractions
};

class EditorArea {
  public:
    explicit EditorArea(Area area = AREA_DE_FABRICA) : area_(area) {}

    const Area& area() const { return area_; }
    void fijar(const Area& a) { area_ = a; }

    // The eight handles in tie-breaking order.
    std::array<Nodo, 8> nodos() const;
    // Whether a pointer position lies strictly inside the area.
    bool adentro(double px, double py) const;

    // Left button pressed: grabs the nearest handle, else the whole area when inside, else nothing.
    void tomar(double px, double py);
    // Motion with the button held. Returns whether the area changed.
    bool arrastrar(double px, double py);
    // Button released.
    void soltar() { agarre_.reset(); }
    // The keyboard's move: the whole area by (dx, dy) canvas pixels, its size unchanged, stopping
    // at the canvas border. Returns whether the area changed.
    bool desplazar(double dx, double dy);

    // What is grabbed: a handle's name, "mover", or nothing.
    std::optional<std::string_view> agarre() const { return agarre_; }

  private:
    Area area_;
    std::optional<std::string_view> agarre_;
    double ultimo_x_ = 0, ultimo_y_ = 0;  // last pointer position while moving, fractions
};

}  // namespace app
