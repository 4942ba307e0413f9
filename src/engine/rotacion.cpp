#include "engine/rotacion.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "desktop/monitores.hpp"
#include "engine/estado.hpp"
#include "engine/piezas.hpp"
#include "foundation/archivos.hpp"
#include "foundation/registro.hpp"
#include "foundation/reloj.hpp"
#include "foundation/rutas.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;

// State key of the rotation item set last.
constexpr const char* ULTIMO_ITEM = "ultimo_item_rotacion";

// Only ".jpg" in any letter case: the curated folder's convention, so ".jpeg" and ".png" files
// are left alone.
bool es_jpg(const fs::path& p) {
    std::string ext = archivos::texto_de(p.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".jpg";
}

std::optional<fs::path> curado_al_azar() {
    std::error_code ec;
    std::vector<fs::path> fotos;
    for (fs::directory_iterator it(rutas::CURADOS(), ec), fin; !ec && it != fin; it.increment(ec)) {
        if (es_jpg(it->path()) && it->is_regular_file(ec)) fotos.push_back(it->path());
    }
    if (fotos.empty()) return std::nullopt;
    std::sort(fotos.begin(),
              fotos.end());  // the directory's order would make a fixed semilla meaningless
    std::uniform_int_distribution<std::size_t> cual(0, fotos.size() - 1);
    return fotos[cual(azar())];
}

std::vector<std::string> partir(const std::string& clave) {
    std::vector<std::string> campos;
    std::size_t desde = 0;
    for (;;) {
        const std::size_t barra = clave.find('|', desde);
        campos.push_back(clave.substr(desde, barra - desde));
        if (barra == std::string::npos) return campos;
        desde = barra + 1;
    }
}

int cantidad_de(const std::string& item, const std::string& campo) {
    int n = 0;
    const char* fin = campo.data() + campo.size();
    auto [resto, error] = std::from_chars(campo.data(), fin, n);
    if (campo.empty() || error != std::errc() || resto != fin) {
        throw std::invalid_argument("cantidad invalida en '" + item + "': " + campo);
    }
    return n;
}

double numero(const Config& valor, double si_no) {
    return valor.is_number() ? valor.get<double>() : si_no;
}

// Where the rotation goes: how many wallpapers to make and which monitor to leave alone.
struct Destino {
    std::size_t deseados = 1;
    std::optional<std::string> salvo;
    bool nada_que_rotar = false;  // the only monitor is the reserved one
};

// The reserved monitor is the one the now-playing step really uses: a position beyond the last
// monitor means the last (so that no monitor is set by both), and it is not counted among the
// monitors that want a wallpaper of their own.
Destino destino(const Config& cfg, const std::optional<std::string>& salvo_monitor) {
    Destino d;
    d.salvo = salvo_monitor;
    const bool por_monitor = cfg.value("por_monitor", Config(false)) == true;
    std::optional<long long> reservado;
    if (salvo_monitor) {
        long long v = 0;
        const std::string& s = *salvo_monitor;
        const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (!s.empty() && error == std::errc() && fin == s.data() + s.size() && v >= 0)
            reservado = v;
    }
    if (!por_monitor && !reservado) return d;
    const int n = monitores::cuantos();
    if (reservado && n > 0) {
        const auto usado = monitores::posicion_usada(*reservado, static_cast<std::size_t>(n));
        d.salvo = std::to_string(usado);
        d.nada_que_rotar = n == 1;
    }
    if (por_monitor) {
        const int libres = n - (reservado && n > 0 ? 1 : 0);
        d.deseados = static_cast<std::size_t>(std::max(1, libres));
    }
    return d;
}

std::string nombres(const std::vector<fs::path>& rutas_elegidas) {
    std::string texto;
    for (const auto& r : rutas_elegidas) {
        if (!texto.empty()) texto += ", ";
        texto += archivos::texto_de(r.filename());
    }
    return texto;
}

// Sets the wallpapers; returns how many of them reached a monitor (the whole desktop counts as
// every one: the first path is then the only one up).
std::size_t poner(const std::vector<fs::path>& rutas_elegidas,
                  const std::optional<std::string>& salvo) {
    if (rutas_elegidas.size() > 1 || salvo) {
        try {
            const int cambiados = monitores::poner_en_cada_uno(rutas_elegidas, salvo);
            if (cambiados <= 0) return 0;
            const auto puestos =
                std::min(rutas_elegidas.size(), static_cast<std::size_t>(cambiados));
            const std::vector<fs::path> puestas(
                rutas_elegidas.begin(),
                rutas_elegidas.begin() + static_cast<std::ptrdiff_t>(puestos));
            registro::registrar("rotacion -> " + nombres(puestas));
            return puestos;
        } catch (const std::exception& e) {
            registro::registrar(std::string("no pude repartir por monitor (") + e.what() +
                                "), va uno solo");
            monitores::poner_fondo(rutas_elegidas.front());
            return 1;
        }
    }
    monitores::poner_fondo(rutas_elegidas.front());
    registro::registrar("rotacion -> " + nombres(rutas_elegidas));
    return 1;
}

}  // namespace

std::mt19937_64& azar() {
    static std::mt19937_64 motor{std::random_device{}()};
    return motor;
}

void sembrar(std::uint64_t semilla) {
    azar() = std::mt19937_64{semilla};
}

std::vector<std::string> items_de_rotacion(const Config& cfg) {
    std::vector<std::string> items;
    auto it = cfg.find("incluidos");
    if (it == cfg.end() || !it->is_array()) return items;
    for (const auto& v : *it) {
        if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
            items.push_back(v.get<std::string>());
        }
    }
    return items;
}

std::optional<fs::path> ruta_de_item(const Config& cfg, const std::string& item) {
    if (item == "curados") return curado_al_azar();
    const auto campos = partir(item);
    if (campos.size() != 3) throw std::invalid_argument("clave de fondo invalida: " + item);
    return piezas().generar(cfg, campos[0], campos[1], cantidad_de(item, campos[2]));
}

void rotar(const Config& cfg, bool seco, const std::optional<std::string>& salvo_monitor) {
    // Bounded well inside the scheduled task's limit (within a pass, by the pass's own deadline,
    // which is never lengthened): an item still waiting on the network at the deadline fails like
    // any other, and what it fetched stays cached for the next pass.
    const http::Plazo plazo(servicios::plazo_pasada_s());
    const Estado estado = leer_estado();
    const auto items = items_de_rotacion(cfg);
    if (items.empty()) {
        registro::registrar("no hay ningun fondo marcado para la rotacion");
        return;
    }

    const double ahora = reloj::ahora();
    const double intervalo = numero(cfg.value("minutos_rotacion", Config(10)), 10) * 60;
    if (ahora - numero(estado.value("ultima_rotacion", Config(0)), 0) < intervalo) return;

    if (seco) {
        registro::registrar("rotacion: tocaria cambiar (" + std::to_string(items.size()) +
                            " fondos marcados)");
        return;
    }

    const Destino d = destino(cfg, salvo_monitor);
    if (d.nada_que_rotar) return;

    // Never the rotation item set last, unless it is the only one. It has a key of its own,
    // since the interruption overwrites `ultima_clave` with its track key; older state files
    // only have `ultima_clave`.
    const Config ultima = estado.contains(ULTIMO_ITEM) ? estado.at(ULTIMO_ITEM)
                                                       : estado.value("ultima_clave", Config());
    std::vector<std::string> candidatos;
    for (const auto& item : items) {
        if (ultima != item) candidatos.push_back(item);
    }
    if (candidatos.empty()) candidatos = items;
    std::shuffle(candidatos.begin(), candidatos.end(), azar());

    const std::size_t deseados = d.deseados;
    std::vector<fs::path> rutas_elegidas;
    std::vector<std::string> elegidos;
    int intentos = 0;
    for (const auto& item : candidatos) {
        if (rutas_elegidas.size() >= deseados || intentos >= MAX_INTENTOS) break;
        ++intentos;
        try {
            if (auto ruta = ruta_de_item(cfg, item)) {
                rutas_elegidas.push_back(*ruta);
                elegidos.push_back(item);
            } else {
                registro::registrar(item + " no tiene datos suficientes, sigo con otro.");
            }
        } catch (const std::exception& e) {
            registro::registrar("no pude armar " + item + " (" + e.what() + "), sigo con otro.");
        }
    }
    if (rutas_elegidas.empty()) {
        registro::registrar("no consegui ningun fondo para la rotacion");
        return;
    }

    // The state follows the desktop: if setting raises, nothing is recorded and the next pass
    // tries again.
    if (poner(rutas_elegidas, d.salvo) == 0) {
        registro::registrar("rotacion: no cambio ningun monitor");
        return;
    }
    const double puesto = reloj::ahora();
    guardar_estado({{"ultima_clave", elegidos.front()},
                    {ULTIMO_ITEM, elegidos.front()},
                    {"ultima_ruta", archivos::texto_de(rutas_elegidas.front())},
                    {"modo", "rotacion"},
                    {"ultimo_cambio", puesto},
                    {"ultima_rotacion", puesto}});
}

}  // namespace now_playing
