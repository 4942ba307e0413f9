// Opening the default browser on Linux: xdg-open gets the address as one argument, untouched by
// any shell, and a missing xdg-open is reported.
#include "desktop/navegador.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

class Navegador : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* p = std::getenv("PATH");
        path_ = p ? p : "";
        ::setenv("PATH", tmp.ruta().c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", path_.c_str(), 1); }

    // An xdg-open that writes its first argument, then its argument count (last, as the sign
    // that it is done). Shell built-ins only: PATH holds nothing else.
    void instalar_xdg_open() {
        fs::path programa = tmp.ruta() / "xdg-open";
        prueba::escribir(programa, "#!/bin/sh\nprintf '%s' \"$1\" > \"" +
                                       (tmp.ruta() / "recibido").string() + "\"\necho $# > \"" +
                                       (tmp.ruta() / "cuantos").string() + "\"\n");
        fs::permissions(programa, fs::perms::owner_all);
    }

    std::string esperar_recibido() {
        for (int i = 0; i < 500 && prueba::leer(tmp.ruta() / "cuantos").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return prueba::leer(tmp.ruta() / "recibido");
    }

    prueba::CarpetaTemporal tmp;
    std::string path_;
};

TEST_F(Navegador, TheAddressReachesXdgOpenAsOneUntouchedArgument) {
    instalar_xdg_open();
    const std::string direccion = "https://accounts.example/authorize?client_id=a b&x='\"$(touch " +
                                  (tmp.ruta() / "hackeado").string() +
                                  ")\";`id`&scope=user-top-read%20x|y>z";
    navegador::abrir(direccion);
    EXPECT_EQ(esperar_recibido(), direccion);
    EXPECT_EQ(prueba::leer(tmp.ruta() / "cuantos"), "1\n");
    EXPECT_FALSE(fs::exists(tmp.ruta() / "hackeado"));
}

TEST_F(Navegador, AMissingXdgOpenIsReported) {
    EXPECT_THROW(navegador::abrir("https://example.org"), std::runtime_error);
}

}  // namespace
