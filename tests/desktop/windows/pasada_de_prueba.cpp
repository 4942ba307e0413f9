// The pass of the resident-engine executable built for the engine-life checks under Wine: a pass
// that counts, so that the checks see each pass of the loop without a web service. Everything
// around it (the executable's entry, the lock, the loop, the log) is the real code. Each pass
// counts up the semaphore "FondaliaPruebaPasadas"; the second one raises, so that the log shows a
// failing pass and the loop going on.
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "engine/configuracion.hpp"
#include "engine/instalacion_interno.hpp"
#include "engine/now_playing.hpp"

namespace now_playing {

Config cargar_config() {
    return Config::object();
}

void avisar_si_esta_dos_veces() {}

void una_vez(const Config&, bool) {
    static int pasadas = 0;
    ++pasadas;
    if (HANDLE h = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, L"FondaliaPruebaPasadas")) {
        ReleaseSemaphore(h, 1, nullptr);
        CloseHandle(h);
    }
    if (pasadas == 2) throw std::runtime_error("pasada de prueba fallida");
}

// The players' changes never come here: Wine has no media session, so the loop polls.
bool pasada_del_reproductor(const std::optional<Actual>&) {
    return true;
}

}  // namespace now_playing
