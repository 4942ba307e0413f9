// Pacing of requests to one web service within the process, and the clock behind it and behind
// the retry waits. The clock can be replaced so that tests neither sleep nor depend on time.
#pragma once

#include <functional>
#include <mutex>

namespace ritmo {

// A time source in seconds and a way to wait.
struct Reloj {
    std::function<double()> ahora;
    std::function<void(double)> dormir;
};

// Replaces the process clock (tests); an empty Reloj restores the real one.
void fijar_reloj(Reloj r);
double ahora();
void dormir(double segundos);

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
