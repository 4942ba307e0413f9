// A clock that stands still until moved, in place of the process clock while it lives: waits
// move it forward instead of sleeping, and are recorded.
#pragma once

#include <memory>
#include <vector>

namespace prueba {

class RelojFalso {
  public:
    // Starts at `t` seconds (both the time of day and the steady reading).
    explicit RelojFalso(double t = 1'700'000'000.0);
    // Brings back the system's clock.
    ~RelojFalso();
    RelojFalso(const RelojFalso&) = delete;
    RelojFalso& operator=(const RelojFalso&) = delete;

    void avanzar(double segundos);
    double t() const;
    // The waits asked for so far, in order.
    std::vector<double> dormido() const;

  private:
    struct Estado;
    std::shared_ptr<Estado> e_;
};

}  // namespace prueba
