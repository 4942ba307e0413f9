#include "engine/rotacion.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "desktop/monitores.hpp"
#include "engine/archivo_json.hpp"
#include "engine/estado.hpp"
#include "engine/piezas.hpp"
#include "engine/reloj.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;

// Only ".jpg" in any letter case: the curated folder's convention, so ".jpeg" and ".png" files
// are left alone.
bool es_jpg(const fs::path& p) {
    std::string ext = texto_de(p.extension());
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
    std::sort(fotos.begin(), fotos.end());  // the directory's order would make a fixed semilla meaningless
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

int monitores_deseados(const Config& cfg) {
    if (cfg.value("por_monitor", Config(false)) != true) return 1;
    return std::max(1, monitores::cuantos());
}

std::string nombres(const std::vector<fs::path>& rutas_elegidas) {
    std::string texto;
    for (const auto& r : rutas_elegidas) {
        if (!texto.empty()) texto += ", ";
        texto += texto_de(r.filename());
    }
    return texto;
}

void poner(const std::vector<fs::path>& rutas_elegidas, const std::optional<std::string>& salvo) {
    if (rutas_elegidas.size() > 1 || salvo) {
        try {
            monitores::poner_en_cada_uno(rutas_elegidas, salvo);
            registro::registrar("rotacion -> " + nombres(rutas_elegidas));
        } catch (const std::exception& e) {
            registro::registrar(std::string("no pude repartir por monitor (") + e.what() +
                                "), va uno solo");
            monitores::poner_fondo(rutas_elegidas.front());
        }
        return;
    }
    monitores::poner_fondo(rutas_elegidas.front());
    registro::registrar("rotacion -> " + nombres(rutas_elegidas));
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
    const Estado estado = leer_estado();
    const auto items = items_de_rotacion(cfg);
    if (items.empty()) {
        registro::registrar("no hay ningun fondo marcado para la rotacion");
        return;
    }

    const double ahora = Reloj::ahora();
    const double intervalo = numero(cfg.value("minutos_rotacion", Config(10)), 10) * 60;
    if (ahora - numero(estado.value("ultima_rotacion", Config(0)), 0) < intervalo) return;

    if (seco) {
        registro::registrar("rotacion: tocaria cambiar (" + std::to_string(items.size()) +
                            " fondos marcados)");
        return;
    }

    // Never the wallpaper that is up, unless it is the only one.
    const Config ultima = estado.value("ultima_clave", Config());
    std::vector<std::string> candidatos;
    for (const auto& item : items) {
        if (ultima != item) candidatos.push_back(item);
    }
    if (candidatos.empty()) candidatos = items;
    std::shuffle(candidatos.begin(), candidatos.end(), azar());

    const std::size_t deseados = static_cast<std::size_t>(monitores_deseados(cfg));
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
    poner(rutas_elegidas, salvo_monitor);
    const double puesto = Reloj::ahora();
    guardar_estado({{"ultima_clave", elegidos.front()},
                    {"ultima_ruta", texto_de(rutas_elegidas.front())},
                    {"modo", "rotacion"},
                    {"ultimo_cambio", puesto},
                    {"ultima_rotacion", puesto}});
}

}  // namespace now_playing
