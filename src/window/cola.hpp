// Slow work off the window's thread: a thread-safe queue of results that only the window's thread
// empties, and jobs (at most one at a time) whose result or failure comes back through it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

// First in, first out. Worker threads put handlers already bound to their value; the window's
// thread takes all that wait and runs them.
class ColaResultados {
  public:
    void poner(std::function<void()> manejador);
    std::vector<std::function<void()>> tomar_todo();

  private:
    std::mutex cerrojo_;
    std::deque<std::function<void()>> pendientes_;
};

// Runs every waiting handler, oldest first. A handler that fails does not stop the others; the
// failure's text goes to `al_fallar`.
void bombear(ColaResultados& cola, const std::function<void(const std::string&)>& al_fallar);

// Starts `hacer` on its own thread. The default starts a detached std::thread; tests may run the
// work at once on the calling thread, so that the result waits in the queue without any timing.
using Lanzador = std::function<void(std::function<void()>)>;
Lanzador lanzador_de_hilos();

// The window's jobs. The busy flag is tested and set on the window's thread.
class Trabajos {
  public:
    Trabajos(std::shared_ptr<ColaResultados> cola, Lanzador lanzar)
        : cola_(std::move(cola)), lanzar_(std::move(lanzar)) {}

    bool ocupado() const { return ocupado_; }
    void liberar() { ocupado_ = false; }

    // Starts `trabajo` unless a job is running (then the request is dropped and false returned).
    // The job returns its result already bound to its handler; a job that raises puts
    // `al_fallar` with the failure's text on the queue instead.
    bool iniciar(std::function<std::function<void()>()> trabajo,
                 std::function<void(const std::string&)> al_fallar);

  private:
    std::shared_ptr<ColaResultados> cola_;
    Lanzador lanzar_;
    bool ocupado_ = false;
};

}  // namespace app
