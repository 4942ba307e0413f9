// A virtual X display for tests: Xvfb on a display number it picks itself, with RandR monitors
// laid side by side, and screenshots read back as pixels. DISPLAY points at it while it lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

struct Captura {
    int ancho = 0, alto = 0;
    std::vector<std::uint8_t> rgb;  // row by row, 3 bytes a pixel
    // The pixel at (x, y) as 0xRRGGBB.
    std::uint32_t color(int x, int y) const;
};

class PantallaVirtual {
  public:
    // `pantalla`: Xvfb's screen geometry, e.g. "3840x1080x24". `lejos`: a display number far
    // above the ones servers pick for themselves (the lowest free), so that once this server ends
    // no other test's server takes its number while a test still expects it to be gone.
    explicit PantallaVirtual(const std::string& pantalla = "3840x1080x24", bool lejos = false);
    ~PantallaVirtual();
    PantallaVirtual(const PantallaVirtual&) = delete;
    PantallaVirtual& operator=(const PantallaVirtual&) = delete;

    // Whether the program Xvfb is installed at all (tests skip without it).
    static bool hay_xvfb();
    // Whether the server is up.
    bool activa() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

    // Replaces the screen's monitors by `n` of ancho x alto from the left edge, named M0, M1...
    bool monitores(int n, int ancho, int alto);
    // The root window now; also written as PNG to `png` when given (for a look by eye).
    std::optional<Captura> capturar(const std::optional<std::filesystem::path>& png = {});

  private:
    // Starts Xvfb, on display `numero` when given; false when it did not come up.
    bool arrancar(const std::string& pantalla, std::optional<int> numero);

    int pid_ = -1;
    std::string display_;
    std::optional<std::string> display_anterior_;
};

}  // namespace prueba
