// Giving the desktop back on Linux: the wallpaper keys of GNOME and Cinnamon (gsettings) and of
// XFCE's monitors (xfconf) are read when the engine is installed and written back when it is
// removed. Other desktops do not let us read their wallpaper: their current one stays.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop/escritorio_previo.hpp"
#include "desktop/linux/proceso.hpp"
#include "desktop/linux/sesion.hpp"
#include "desktop/linux/xdg.hpp"
#include "foundation/rutas.hpp"

namespace escritorio_previo {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path archivo() {
    return rutas::de_datos("fondo_previo.json");
}

std::string recortar(const std::string& s) {
    auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A wallpaper of ours is not worth giving back: the folders we write wallpapers to.
bool es_nuestro(const std::string& valor) {
    for (const fs::path& p : {rutas::AHORA(), rutas::RESUMEN(), rutas::CURADOS()}) {
        const std::string carpeta = p.string();
        if (!carpeta.empty() && valor.find(carpeta) != std::string::npos) return true;
    }
    return false;
}

// One setting: which tool keeps it ("gsettings" or "xfconf") and its place there (schema and key,
// or property). The commands are rebuilt from these at each use, never read from the file.
struct Clave {
    std::string herramienta;
    std::vector<std::string> lugar;
};

proceso::Argumentos leer_de(const Clave& c) {
    if (c.herramienta == "gsettings") return {"gsettings", "get", c.lugar.at(0), c.lugar.at(1)};
    return {"xfconf-query", "-c", "xfce4-desktop", "-p", c.lugar.at(0)};
}

proceso::Argumentos poner_de(const Clave& c, const std::string& valor) {
    if (c.herramienta == "gsettings")
        return {"gsettings", "set", c.lugar.at(0), c.lugar.at(1), valor};
    return {"xfconf-query", "-c", "xfce4-desktop", "-p", c.lugar.at(0), "-s", valor};
}

std::vector<Clave> claves(sesion::Tipo tipo) {
    const std::string gnome = "org.gnome.desktop.background";
    const std::string cinnamon = "org.cinnamon.desktop.background";
    switch (tipo) {
        case sesion::Tipo::gnome:
            return {{"gsettings", {gnome, "picture-uri"}},
                    {"gsettings", {gnome, "picture-uri-dark"}},
                    {"gsettings", {gnome, "picture-options"}}};
        case sesion::Tipo::cinnamon:
            return {{"gsettings", {cinnamon, "picture-uri"}},
                    {"gsettings", {cinnamon, "picture-options"}}};
        default:
            return {};
    }
}

// XFCE keeps one image property per monitor and workspace: every "last-image" of xfdesktop.
std::vector<Clave> claves_xfce() {
    auto r = proceso::ejecutar({"xfconf-query", "-c", "xfce4-desktop", "-l"});
    std::vector<Clave> c;
    if (r.estado != 0) return c;
    std::istringstream lineas(r.salida);
    for (std::string l; std::getline(lineas, l);) {
        l = recortar(l);
        if (l.size() > 11 && l.compare(l.size() - 11, 11, "/last-image") == 0)
            c.push_back({"xfconf", {l}});
    }
    return c;
}

}  // namespace

void recordar() {
    try {
        std::error_code ec;
        if (fs::exists(archivo(), ec)) return;
        const sesion::Tipo tipo = sesion::elegir(sesion::leer_entorno());
        const auto lista = tipo == sesion::Tipo::xfce ? claves_xfce() : claves(tipo);
        json guardadas = json::array();
        for (const auto& c : lista) {
            auto r = proceso::ejecutar(leer_de(c));
            const std::string valor = recortar(r.salida);
            if (r.estado != 0 || valor.empty()) continue;
            if (es_nuestro(valor)) return;  // ours already: the one from before is lost
            guardadas.push_back(
                {{"herramienta", c.herramienta}, {"lugar", c.lugar}, {"valor", valor}});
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
    const std::string escritorio = j.value("escritorio", std::string("?"));
    std::string quejas;
    for (const auto& c : j["claves"]) {
        Clave clave;
        proceso::Argumentos argv;
        try {
            clave = {c.at("herramienta").get<std::string>(),
                     c.at("lugar").get<std::vector<std::string>>()};
            if (clave.herramienta != "gsettings" && clave.herramienta != "xfconf") continue;
            argv = poner_de(clave, c.at("valor").get<std::string>());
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
