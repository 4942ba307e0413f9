// Pacing of requests to one web service within the process, on the process clock (foundation's
// `reloj`), so that tests neither sleep nor depend on time.
#pragma once

#include <mutex>

namespace ritmo {

// Keeps at least `intervalo` seconds between the starts of two requests. Safe to share
// between threads: each caller reserves its turn under the lock and sleeps outside it.
class Ritmo {
  public:
    explicit Ritmo(double intervalo) : intervalo_(intervalo) {}
    // Waits until the interval since the previous turn has passed, and takes the turn.
    void esperar_turno();
    // Forgets the previous turn (tests).
    void reiniciar();

  private:
    std::mutex m_;
    double intervalo_;
    double ultimo_ = 0;
    bool hubo_ = false;
};

}  // namespace ritmo
