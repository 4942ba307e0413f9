#include "metadata/ritmo.hpp"

#include <chrono>
#include <thread>

namespace ritmo {

namespace {

std::mutex m_reloj;

Reloj real() {
    return {[] {
                using namespace std::chrono;
                return duration<double>(steady_clock::now().time_since_epoch()).count();
            },
            [](double s) {
                if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
            }};
}

Reloj& actual() {
    static Reloj r = real();
    return r;
}

Reloj copia() {
    std::lock_guard<std::mutex> l(m_reloj);
    return actual();
}

}  // namespace

void fijar_reloj(Reloj r) {
    std::lock_guard<std::mutex> l(m_reloj);
    actual() = (r.ahora && r.dormir) ? std::move(r) : real();
}

double ahora() {
    return copia().ahora();
}

void dormir(double segundos) {
    if (segundos > 0) copia().dormir(segundos);
}

void Ritmo::esperar_turno() {
    double espera = 0;
    {
        std::lock_guard<std::mutex> l(m_);
        const double t = ahora();
        double turno = t;
        if (hubo_ && ultimo_ + intervalo_ > t) turno = ultimo_ + intervalo_;
        ultimo_ = turno;
        hubo_ = true;
        espera = turno - t;
    }
    dormir(espera);
}

void Ritmo::reiniciar() {
    std::lock_guard<std::mutex> l(m_);
    hubo_ = false;
    ultimo_ = 0;
}

}  // namespace ritmo
