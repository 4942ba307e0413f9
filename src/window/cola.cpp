/*
 * Runs work on another thread and brings its outcome back as a handler to be run by whoever calls
 * bombear. Trabajos::iniciar passes the job to its launcher, which queues either the job's own
 * handler or one that reports the failure. The lock covers only the list of waiting handlers, not
 * their execution.
 */
#include "window/cola.hpp"

#include <exception>
#include <thread>

namespace app {

void ColaResultados::poner(std::function<void()> manejador) {
    std::lock_guard<std::mutex> l(cerrojo_);
    pendientes_.push_back(std::move(manejador));
}

std::vector<std::function<void()>> ColaResultados::tomar_todo() {
    std::lock_guard<std::mutex> l(cerrojo_);
    std::vector<std::function<void()>> r(std::make_move_iterator(pendientes_.begin()),
                                         std::make_move_iterator(pendientes_.end()));
    pendientes_.clear();
    return r;
}

void bombear(ColaResultados& cola, const std::function<void(const std::string&)>& al_fallar) {
    // The lock is already released here, so a handler may call poner; what it adds waits for the
    // next call.
    for (auto& m : cola.tomar_todo()) {
        try {
            m();
        } catch (const std::exception& e) {
            if (al_fallar) al_fallar(e.what());
        } catch (...) {
            if (al_fallar) al_fallar("?");
        }
    }
}

Lanzador lanzador_de_hilos() {
    return [](std::function<void()> hacer) { std::thread(std::move(hacer)).detach(); };
}

bool Trabajos::iniciar(std::function<std::function<void()>()> trabajo,
                       std::function<void(const std::string&)> al_fallar) {
    if (ocupado_) return false;
    // Stays set after the work ends, until liberar is called.
    ocupado_ = true;
    // The thread holds the queue itself: it may finish after the window is gone.
    lanzar_([cola = cola_, trabajo = std::move(trabajo), al_fallar = std::move(al_fallar)] {
        try {
            cola->poner(trabajo());
        } catch (const std::exception& e) {
            cola->poner([al_fallar, texto = std::string(e.what())] { al_fallar(texto); });
        } catch (...) {
            cola->poner([al_fallar] { al_fallar("?"); });
        }
    });
    return true;
}

}  // namespace app
