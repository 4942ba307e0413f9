#include "foundation/reloj.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/reloj_prueba.hpp"

namespace reloj {

namespace {

std::mutex cerrojo;
// The replacement in place, if any. Read as a copy under the lock, so a test may replace it while
// another thread reads it.
std::shared_ptr<const Sustituto> en_uso;

std::shared_ptr<const Sustituto> sustituto() {
    std::lock_guard<std::mutex> l(cerrojo);
    return en_uso;
}

}  // namespace

void sustituir(Sustituto s) {
    std::lock_guard<std::mutex> l(cerrojo);
    if (s.ahora && s.dormir)
        en_uso = std::make_shared<const Sustituto>(std::move(s));
    else
        en_uso.reset();
}

double ahora() {
    if (const auto s = sustituto()) return s->ahora();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double estable() {
    if (const auto s = sustituto()) return s->ahora();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void dormir(double segundos) {
    if (segundos <= 0) return;
    if (const auto s = sustituto()) return s->dormir(segundos);
    std::this_thread::sleep_for(std::chrono::duration<double>(segundos));
}

}  // namespace reloj
