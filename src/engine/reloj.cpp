/*
 * Gives the engine the time from one process-wide clock that can be replaced, or from the system
 * when none is set.
 */
#include "engine/reloj.hpp"

#include <chrono>
#include <mutex>

namespace now_playing {

namespace {

std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Reloj>& en_uso() {
    static std::shared_ptr<Reloj> reloj;
    return reloj;
}

}  // namespace

double Reloj::segundos() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Reloj::ahora() {
    std::shared_ptr<Reloj> r;
    {
        std::lock_guard<std::mutex> l(cerrojo());
        // The copy keeps the clock alive if `fijar` replaces it meanwhile, and lets `segundos` run
        // without the lock held.
        r = en_uso();
    }
    return r ? r->segundos() : Reloj().segundos();
}

void Reloj::fijar(std::shared_ptr<Reloj> reloj) {
    std::lock_guard<std::mutex> l(cerrojo());
    en_uso() = std::move(reloj);
}

}  // namespace now_playing
