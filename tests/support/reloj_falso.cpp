/*
 * Swaps the process clock for two lambdas, one returning a stored number and one adding the
 * requested wait to it and returning at once, both working under one mutex on state they share
 * with the object.
 */
#include "support/reloj_falso.hpp"

#include <mutex>

#include "foundation/reloj_prueba.hpp"

namespace prueba {

struct RelojFalso::Estado {
    mutable std::mutex cerrojo;
    double t;
    std::vector<double> dormido;
};

RelojFalso::RelojFalso(double t) : e_(std::make_shared<Estado>()) {
    e_->t = t;
    // The lambdas share the state, so a reading already under way when this clock is destroyed
    // still finds it.
    reloj::sustituir({[e = e_] {
                          std::lock_guard<std::mutex> l(e->cerrojo);
                          return e->t;
                      },
                      [e = e_](double s) {
                          std::lock_guard<std::mutex> l(e->cerrojo);
                          // On a clock at 100, a wait of 5 s leaves it at 105 and records the 5,
                          // whereas avanzar moves the time without recording anything.
                          e->t += s;
                          e->dormido.push_back(s);
                      }});
}

RelojFalso::~RelojFalso() {
    reloj::sustituir({});
}

void RelojFalso::avanzar(double segundos) {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    e_->t += segundos;
}

double RelojFalso::t() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return e_->t;
}

std::vector<double> RelojFalso::dormido() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return e_->dormido;
}

}  // namespace prueba
