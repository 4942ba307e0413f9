// Shared set-up of the metadata tests: a data folder, a fake service for every web service,
// and a fake clock so that pacing and retry waits cost nothing and can be inspected.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "metadata/fuentes.hpp"
#include "metadata/paises.hpp"
#include "metadata/ritmo.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace prueba {

class ConServicios : public ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
        ritmo::fijar_reloj({[this] {
                                std::lock_guard<std::mutex> l(m);
                                return t;
                            },
                            [this](double s) {
                                std::lock_guard<std::mutex> l(m);
                                t += s;
                                suenos.push_back(s);
                            }});
        fuentes::reiniciar_reloj();
        paises::reiniciar_reloj();
    }
    void TearDown() override { ritmo::fijar_reloj({}); }

    std::vector<double> dormido() {
        std::lock_guard<std::mutex> l(m);
        return suenos;
    }

    ServicioFalso falso;
    std::mutex m;
    double t = 1000;
    std::vector<double> suenos;
};

}  // namespace prueba
