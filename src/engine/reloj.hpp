// The engine's clock. Passes compare the current time with the state file's times; tests put a
// clock of their own in place (`fijar`) to move time without waiting.
#pragma once

#include <memory>

namespace now_playing {

class Reloj {
  public:
    virtual ~Reloj() = default;

    // Seconds since the Unix epoch, with fraction, from the clock in use.
    static double ahora();

    // Puts `reloj` in place for this process; nullptr brings back the system's clock.
    static void fijar(std::shared_ptr<Reloj> reloj);

  protected:
    virtual double segundos() const;
};

}  // namespace now_playing
