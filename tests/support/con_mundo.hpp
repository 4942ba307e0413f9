// A test's data folder beside the sample world, started once per suite (it loads its data and
// draws its covers once), with the interface texts of resources/idiomas. Header-only: for test
// programs that link the sample world and define FONDALIA_MUNDO and FONDALIA_RESOURCES.
#pragma once

#include <filesystem>

#include "foundation/idiomas.hpp"
#include "mundo/mundo_falso.hpp"
#include "support/temporal.hpp"

namespace prueba {

class ConMundo : public ConDatos {
  protected:
    static void SetUpTestSuite() { mundo = new mundo::MundoFalso(FONDALIA_MUNDO); }
    static void TearDownTestSuite() {
        delete mundo;
        mundo = nullptr;
    }
    void SetUp() override {
        ConDatos::SetUp();
        idiomas::usar_carpeta(std::filesystem::path(FONDALIA_RESOURCES) / "idiomas");
    }

    static inline mundo::MundoFalso* mundo = nullptr;
};

}  // namespace prueba
