// One engine pass: the now-playing interruption when a track is playing, else the rotation.
#include <functional>
#include <optional>
#include <string>

#include "desktop/monitores.hpp"
#include "engine/now_playing.hpp"
#include "engine/piezas.hpp"
#include "foundation/archivos.hpp"
#include "foundation/registro.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace now_playing {

namespace {

std::string monitor_de(const Config& valor) {
    if (valor.is_string()) return valor.get<std::string>();
    return valor.dump();
}

using Preguntar = std::function<std::optional<Actual>(const Config&)>;

void pasada(const Config& cfg, bool seco, const Preguntar& preguntar) {
    // The whole pass, asking what plays included, ends well inside the ten minutes after which
    // the scheduled task stops it: past the deadline every request fails at once, so the item
    // or the now-playing wallpaper being made fails like any other failure.
    // One pass at a time across processes: a second one (the schedule's run beside the window's
    // first pass) starts after this one and finds the state it wrote.
    const archivos::Exclusivo turno(PASADA());
    // Nothing is made for a desktop that cannot be reached: the state stays as it is, so the next
    // pass that reaches it does what this one would have.
    if (!seco) {
        if (const auto motivo = monitores::inalcanzable()) {
            registro::registrar(*motivo + ", no toco nada");
            return;
        }
    }
    const double plazo_s = servicios::plazo_pasada_s();
    const http::Plazo plazo(plazo_s);
    const auto modo = cfg.find("modo");
    if (modo != cfg.end() && modo->is_string() &&
        modo->get_ref<const std::string&>() == "rotacion_interrumpida") {
        std::optional<Actual> actual;
        try {
            actual = preguntar(cfg);
        } catch (const std::exception& e) {
            registro::registrar(std::string("Last.fm no respondio (") + e.what() +
                                "). No toco nada.");
            return;
        }
        if (actual) {
            const std::string donde = monitor_de(cfg.value("interrumpir_en", Config("todos")));
            if (donde != "todos") {
                // The other monitors may use half of it: the playing track's wallpaper keeps
                // the rest.
                const http::Plazo mitad(plazo_s / 2);
                rotar(cfg, seco, donde);
            }
            piezas().interrumpir(cfg, *actual, seco);
            return;
        }
    }
    rotar(cfg, seco);
}

}  // namespace

void una_vez(const Config& cfg, bool seco) {
    pasada(cfg, seco, piezas().sonando);
}

void una_vez_con(const Config& cfg, const Actual& actual) {
    pasada(cfg, false, [&](const Config&) { return std::optional<Actual>(actual); });
}

}  // namespace now_playing
