// Giving the desktop back on Linux: the wallpaper settings of GNOME and Cinnamon (gsettings), of
// XFCE's monitors (xfconf), of each Plasma desktop (plasmashell's scripting) and of each sway
// output (the configuration sway loaded) are read when the engine is installed and put back when
// it is removed. Other desktops do not let us read their wallpaper: their current one stays.
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop/escritorio_previo.hpp"
#include "desktop/linux/fondo_previo.hpp"
#include "desktop/linux/fondos_linux.hpp"
#include "desktop/linux/ordenes.hpp"
#include "desktop/linux/proceso.hpp"
#include "desktop/linux/sesion.hpp"
#include "desktop/linux/xdg.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"

namespace escritorio_previo {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path archivo() {
    return rutas::de_datos("fondo_previo.json");
}

// A wallpaper of ours is not worth giving back: anything in the folders we write wallpapers to
// or in the data folder (sway's links), written as a path or as a file address.
bool es_nuestro(const std::string& valor) {
    for (const fs::path& p : {rutas::AHORA(), rutas::RESUMEN(), rutas::CURADOS(), rutas::DATOS()}) {
        const std::string carpeta = p.string();
        if (carpeta.empty()) continue;
        if (valor.find(carpeta) != std::string::npos) return true;
        if (valor.find(ordenes::uri_de_archivo(p)) != std::string::npos) return true;
    }
    return valor.find("fondalia-enlaces-") != std::string::npos;
}

// One setting: which tool keeps it and its place there (gsettings: schema and key; xfconf: the
// property; plasma: screen and plugin; sway: output, mode and colour). The commands are rebuilt
// from these at each use, never read from the file.
struct Clave {
    std::string herramienta;
    std::vector<std::string> lugar;
    std::string valor;
};

proceso::Argumentos leer_de(const Clave& c) {
    if (c.herramienta == "gsettings") return {"gsettings", "get", c.lugar.at(0), c.lugar.at(1)};
    return {"xfconf-query", "-c", "xfce4-desktop", "-p", c.lugar.at(0)};
}

std::string casa() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

// Raises on a damaged entry.
proceso::Argumentos poner_de(const Clave& c) {
    if (c.herramienta == "gsettings")
        return {"gsettings", "set", c.lugar.at(0), c.lugar.at(1), c.valor};
    if (c.herramienta == "xfconf")
        return {"xfconf-query", "-c", "xfce4-desktop", "-p", c.lugar.at(0), "-s", c.valor};
    if (c.herramienta == "plasma")
        return ordenes::dbus_kde(
            fondo_previo::guion_kde_devolver({std::stoi(c.lugar.at(0)), c.lugar.at(1), c.valor}));
    if (c.herramienta == "sway") {
        const fondo_previo::Sway s{c.lugar.at(0), c.valor, c.lugar.at(1), c.lugar.at(2)};
        if (s.modo == "solid_color") return fondo_previo::sway_devolver(s, "");
        // sway reads its image path like a shell would: an odd one goes through a plain link.
        const fs::path ruta = fondo_previo::expandir_casa(c.valor, casa());
        return fondo_previo::sway_devolver(s, fondos_linux::ruta_para_sway(ruta).string());
    }
    throw std::runtime_error("herramienta desconocida: " + c.herramienta);
}

std::vector<Clave> claves_gsettings(sesion::Tipo tipo) {
    const std::string gnome = "org.gnome.desktop.background";
    const std::string cinnamon = "org.cinnamon.desktop.background";
    std::vector<Clave> lista;
    if (tipo == sesion::Tipo::gnome)
        lista = {{"gsettings", {gnome, "picture-uri"}, ""},
                 {"gsettings", {gnome, "picture-uri-dark"}, ""},
                 {"gsettings", {gnome, "picture-options"}, ""}};
    if (tipo == sesion::Tipo::cinnamon)
        lista = {{"gsettings", {cinnamon, "picture-uri"}, ""},
                 {"gsettings", {cinnamon, "picture-options"}, ""}};
    return lista;
}

// XFCE keeps one image property per monitor and workspace: every "last-image" of xfdesktop.
std::vector<Clave> claves_xfce() {
    auto r = proceso::ejecutar({"xfconf-query", "-c", "xfce4-desktop", "-l"});
    std::vector<Clave> c;
    if (r.estado != 0) return c;
    std::istringstream lineas(r.salida);
    for (std::string l; std::getline(lineas, l);) {
        l = texto::sin_blancos_extremos(l);
        if (l.size() > 11 && l.compare(l.size() - 11, 11, "/last-image") == 0)
            c.push_back({"xfconf", {l}, ""});
    }
    return c;
}

// Settings read one command each (gsettings, xfconf): their values.
std::vector<Clave> con_valores(std::vector<Clave> lista) {
    std::vector<Clave> r;
    for (auto& c : lista) {
        auto salida = proceso::ejecutar(leer_de(c));
        c.valor = texto::sin_blancos_extremos(salida.salida);
        if (salida.estado == 0 && !c.valor.empty()) r.push_back(c);
    }
    return r;
}

std::vector<Clave> claves_plasma() {
    auto r = proceso::ejecutar(ordenes::dbus_kde(fondo_previo::guion_kde_leer()));
    std::vector<Clave> c;
    if (r.estado != 0) return c;
    for (const auto& p : fondo_previo::plasma_leido(ordenes::texto_dbus(r.salida).value_or("")))
        c.push_back({"plasma", {std::to_string(p.pantalla), p.plugin}, p.imagen});
    return c;
}

std::vector<Clave> claves_sway() {
    auto r = proceso::ejecutar(fondo_previo::sway_configuracion());
    std::vector<Clave> c;
    if (r.estado != 0) return c;
    for (const auto& s : fondo_previo::sways_leidos(r.salida))
        c.push_back({"sway", {s.salida, s.modo, s.color}, s.archivo});
    return c;
}

std::vector<Clave> leer_claves(sesion::Tipo tipo) {
    switch (tipo) {
        case sesion::Tipo::xfce:
            return con_valores(claves_xfce());
        case sesion::Tipo::kde:
            return claves_plasma();
        case sesion::Tipo::sway:
            return claves_sway();
        default:
            return con_valores(claves_gsettings(tipo));
    }
}

}  // namespace

void recordar() {
    try {
        std::error_code ec;
        if (fs::exists(archivo(), ec)) return;
        const sesion::Tipo tipo = sesion::elegir(sesion::leer_entorno());
        json guardadas = json::array();
        for (const auto& c : leer_claves(tipo)) {
            if (es_nuestro(c.valor)) return;  // ours already: the one from before is lost
            guardadas.push_back(
                {{"herramienta", c.herramienta}, {"lugar", c.lugar}, {"valor", c.valor}});
        }
        if (guardadas.empty()) return;
        xdg::escribir_atomico(
            archivo(), json{{"escritorio", sesion::nombre(tipo)}, {"claves", guardadas}}.dump(2));
    } catch (const std::exception&) {
    }
}

Devuelto devolver(int) {
    std::ifstream f(archivo(), std::ios::binary);
    json j = json::parse(f, nullptr, false);
    if (!j.is_object() || !j["claves"].is_array() || j["claves"].empty())
        return {"", "el fondo que hay se queda (este escritorio no deja leer el de antes)"};
    const std::string escritorio =
        j["escritorio"].is_string() ? j["escritorio"].get<std::string>() : "?";
    std::string quejas;
    for (const auto& c : j["claves"]) {
        proceso::Argumentos argv;
        try {
            const Clave clave{c.at("herramienta").get<std::string>(),
                              c.at("lugar").get<std::vector<std::string>>(),
                              c.at("valor").get<std::string>()};
            argv = poner_de(clave);
        } catch (const std::exception&) {
            continue;  // a damaged entry gives nothing back
        }
        auto r = proceso::ejecutar(argv);
        if (r.estado != 0) {
            std::string queja = proceso::primera_linea(r.error);
            quejas += (quejas.empty() ? "" : "; ") + argv[0] + " termino con estado " +
                      std::to_string(r.estado) + (queja.empty() ? "" : " (" + queja + ")");
        }
    }
    if (!quejas.empty()) return {quejas, "no pude devolver el fondo de antes (" + escritorio + ")"};
    f.close();
    std::error_code ec;
    fs::remove(archivo(), ec);
    return {"", "vuelve el fondo de antes (" + escritorio + ")"};
}

}  // namespace escritorio_previo
