// Temporary folders for tests, and a fixture that points the process-wide locations at one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/rutas.hpp"

namespace prueba {

// A fresh folder under the system temporary folder, removed with the object.
class CarpetaTemporal {
  public:
    CarpetaTemporal();
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
    const std::filesystem::path& ruta() const { return ruta_; }

  private:
    std::filesystem::path ruta_;
};

// Writes text to a file, creating its folders.
void escribir(const std::filesystem::path& p, const std::string& texto);
// Reads a whole file ("" when missing).
std::string leer(const std::filesystem::path& p);

// Test fixture: every test gets its own data folder (datos/) and picture root (fotos/),
// installed as the process-wide locations.
class ConDatos : public ::testing::Test {
  protected:
    void SetUp() override;
    CarpetaTemporal tmp;
    std::filesystem::path datos() const { return tmp.ruta() / "datos"; }
};

}  // namespace prueba
