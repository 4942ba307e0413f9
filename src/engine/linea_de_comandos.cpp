// The engine's command line: its switches, usage errors, help, and the last-resort report of an
// unexpected failure.
#include "engine/now_playing.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "engine/escucha_interna.hpp"
#include "engine/instalacion.hpp"
#include "engine/instalacion_interno.hpp"
#include "engine/nombre_de_tipo.hpp"
#include "foundation/claves.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/registro.hpp"

namespace now_playing {

namespace {

constexpr const char* USO =
    "uso: fondalia [-h] [--una-vez | --probar | --instalar | --desinstalar | --servicio |\n"
    "                     --escuchar]\n";

constexpr const char* AYUDA =
    "\n"
    "El motor de Fondalia. Sin estas opciones se abre la ventana.\n"
    "\n"
    "opciones:\n"
    "  -h, --help     muestra esta ayuda y termina\n"
    "  --una-vez      una pasada del motor: el tema que suena o la rotacion\n"
    "  --probar       una pasada de prueba: dice que haria, sin cambiar nada\n"
    "  --instalar     instala el motor y hace una primera pasada\n"
    "  --desinstalar  quita el motor y devuelve el fondo a la presentacion de Windows\n"
    "  --servicio     el motor como proceso residente (version de la Store)\n"
    "  --escuchar     sigue al reproductor del equipo: el fondo cambia con el tema\n";

// What the command line asks for; nothing with a usage error already reported.
struct Pedido {
    std::string orden = "--una-vez";
    bool ayuda = false;
};

bool es_switch(const std::string& a) {
    return std::find(std::begin(SWITCHES), std::end(SWITCHES), a) != std::end(SWITCHES);
}

std::optional<Pedido> leer_argumentos(const std::vector<std::string>& argumentos) {
    Pedido pedido;
    std::optional<std::string> elegido;
    auto error = [](const std::string& que) -> std::optional<Pedido> {
        std::cerr << USO << "fondalia: error: " << que << '\n';
        return std::nullopt;
    };
    for (const auto& a : argumentos) {
        if (a == "-h" || a == "--help") {
            pedido.ayuda = true;
        } else if (!es_switch(a)) {
            return error("argumento no reconocido: " + a);
        } else if (elegido) {
            return error("el argumento " + a + " no se puede usar junto con " + *elegido);
        } else {
            elegido = a;
        }
    }
    if (elegido) pedido.orden = *elegido;
    return pedido;
}

// A C++ exception has no stack trace: the trace logged is its type and message.
std::string traza(const std::exception& e) {
    return nombre_de_tipo(typeid(e)) + ": " + e.what();
}

// A dry run is how a user checks a new set-up: a Last.fm key that Last.fm will refuse is said
// before anything else, instead of surfacing later as a service error.
void avisar_clave(const Config& cfg) {
    const std::string servicio = json_archivo::texto_de(cfg, "servicio");
    if (servicio == "spotify" || servicio == "sistema") return;
    const std::string aviso = claves::aviso_clave_lastfm(json_archivo::texto_de(cfg, "api_key"));
    if (!aviso.empty()) registro::registrar(aviso);
}

// The step a small listener hands over (see escucha_interna.hpp), when this pass is one.
std::optional<std::optional<Actual>> encargo_del_oyente() {
    const char* texto = std::getenv(DEL_REPRODUCTOR);
    if (texto == nullptr) return std::nullopt;
    return tema_de_texto(texto);
}

int ejecutar(const std::string& orden) {
    if (orden == "--escuchar") {
        pasar_a_la_escucha_aparte();
        return escuchar();
    }
    if (orden == "--una-vez") {
        if (const auto encargo = encargo_del_oyente()) {
            paso_del_reproductor(*encargo);
            return 0;
        }
    }
    const Config cfg = cargar_config();
    if (const auto estado = orden_de_vida(orden, cfg)) return *estado;
    if (orden == "--probar") avisar_clave(cfg);
    una_vez(cfg, orden == "--probar");
    return 0;
}

}  // namespace

bool es_del_motor(const std::vector<std::string>& argumentos) {
    return std::any_of(argumentos.begin(), argumentos.end(), es_switch);
}

int main(const std::vector<std::string>& argumentos) {
    const auto pedido = leer_argumentos(argumentos);
    if (!pedido) return 2;
    if (pedido->ayuda) {
        std::cout << USO << AYUDA;
        return 0;
    }
    try {
        return ejecutar(pedido->orden);
    } catch (const std::exception& e) {
        const std::string t = traza(e);
        registro::registrar_lineas({"error inesperado:", t});
        std::cerr << registro::visible(registro::sin_secretos(t)) << '\n';
        return 1;
    }
}

}  // namespace now_playing
