/*
 * Each caller books the later of now and the previous turn plus the interval: three arriving
 * together, one second apart by rule, sleep 0, 1 and 2 seconds.
 */
#include "metadata/ritmo.hpp"

#include "foundation/reloj.hpp"

namespace ritmo {

void Ritmo::esperar_turno() {
    double espera = 0;
    {
        std::lock_guard<std::mutex> l(m_);
        const double t = reloj::estable();
        double turno = t;
        if (hubo_ && ultimo_ + intervalo_ > t) turno = ultimo_ + intervalo_;
        ultimo_ = turno;
        hubo_ = true;
        espera = turno - t;
    }
    reloj::dormir(espera);
}

void Ritmo::reiniciar() {
    std::lock_guard<std::mutex> l(m_);
    hubo_ = false;
    ultimo_ = 0;
}

}  // namespace ritmo
