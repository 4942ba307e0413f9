// The players' listener built for the engine-life checks under Wine: the real `--escuchar` entry
// (engine/escucha.cpp and escucha_bucle.cpp: its guard, its stop request, its log lines) around a
// stand-in of the media
// session, which Wine lacks. The stand-in says when it listens (semaphore
// "FondaliaPruebaEscuchando"), takes one step with a track, whose pass says when it starts
// (semaphore "FondaliaPruebaEnPasada"), lasts the milliseconds written in "pasada_ms.txt" beside
// the executable and logs "pasada de prueba terminada" at its end, and then waits on nothing
// for ever, as the real listener waits on its session. The data folder is the executable's own
// (portable.txt beside it).
#include <windows.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/configuracion.hpp"
#include "engine/now_playing.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/registro.hpp"
#include "listening/reproductor_local.hpp"

namespace {

void avisar(const wchar_t* semaforo) {
    if (HANDLE h = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, semaforo)) {
        ReleaseSemaphore(h, 1, nullptr);
        CloseHandle(h);
    }
}

void pasada() {
    avisar(L"FondaliaPruebaEnPasada");
    int ms = 0;
    std::ifstream(rutas::ejecutable().parent_path() / "pasada_ms.txt") >> ms;
    Sleep(static_cast<DWORD>(ms));
    registro::registrar("pasada de prueba terminada");
}

}  // namespace

namespace now_playing {

Config cargar_config() {
    return Config{{"modo", "rotacion_interrumpida"}};
}

void una_vez(const Config&, bool) {
    pasada();
}

void una_vez_con(const Config&, const Actual&) {
    pasada();
}

}  // namespace now_playing

namespace reproductor_local {

std::optional<std::string> escuchar(const Paso& paso, const Avisar&, const Reloj&) {
    avisar(L"FondaliaPruebaEscuchando");
    if (!paso(datos::Sonando("Artista", "Disco", "Tema"))) return std::nullopt;
    for (;;) Sleep(INFINITE);
}

}  // namespace reproductor_local

int main() {
    return now_playing::escuchar();
}
