// Shared set-up of the metadata tests: a data folder, a fake service for every web service,
// and a fake clock so that pacing and retry waits cost nothing and can be inspected.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "metadata/fuentes.hpp"
#include "metadata/paises.hpp"
#include "support/reloj_falso.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace prueba {

class ConServicios : public ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
        fuentes::reiniciar_reloj();
        paises::reiniciar_reloj();
    }

    std::vector<double> dormido() const { return reloj.dormido(); }

    ServicioFalso falso;
    RelojFalso reloj{1000};
};

}  // namespace prueba
