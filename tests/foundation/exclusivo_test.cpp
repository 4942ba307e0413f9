// The lock that serialises read-merge-write and passes: a second holder waits as long as the
// first keeps it, also within one process (the window's Apply waits for a pass on another thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/archivos.hpp"
#include "support/temporal.hpp"

namespace {

class Exclusivo : public prueba::ConDatos {};

TEST_F(Exclusivo, ASecondHolderWaitsUntilTheFirstLetsGoEvenInOneProcess) {
    const auto archivo = datos() / "pasada";
    std::atomic<bool> tomado{false}, dentro{false};
    std::thread segundo;
    {
        const archivos::Exclusivo primero(archivo);
        segundo = std::thread([&] {
            tomado = true;
            const archivos::Exclusivo otro(archivo);
            dentro = true;
        });
        while (!tomado) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_FALSE(dentro);
    }
    segundo.join();
    EXPECT_TRUE(dentro);
}

}  // namespace
