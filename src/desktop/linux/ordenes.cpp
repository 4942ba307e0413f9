/*
 * Builds the argument vectors and Plasma scripts for each desktop's tools, and turns what those
 * tools print back into monitor names, screen numbers or property paths. A typical path runs a
 * listing command, hands its output to the matching reader, and feeds one of the resulting names
 * to the builder that sets the image. Readers skip entries that don't have the expected shape, so
 * unexpected text tends to end as an empty list. Builders that paste a value into a script or
 * command language check or encode it first, and two of them raise when it doesn't fit.
 */
#include "desktop/linux/ordenes.hpp"

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <stdexcept>

namespace ordenes {

std::string uri_de_archivo(const fs::path& ruta) {
    static const char* HEX = "0123456789ABCDEF";
    std::string r = "file://";
    // Unsigned matters here: a byte of 0x80 or more in a signed char would make `c >> 4` negative
    // and index before HEX.
    for (unsigned char c : ruta.string()) {
        bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (libre) {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 15];
        }
    }
    return r;
}

// Only Cinnamon is told apart; any other type gets GNOME's schema. The one required command comes
// first, and it's the key that gsettings_leer reads back.
std::vector<Orden> gsettings(sesion::Tipo tipo, const fs::path& ruta) {
    // A GVariant string literal; the encoded address holds no quote or backslash.
    const std::string valor = "'" + uri_de_archivo(ruta) + "'";
    if (tipo == sesion::Tipo::cinnamon) {
        const std::string esquema = "org.cinnamon.desktop.background";
        return {{{"gsettings", "set", esquema, "picture-uri", valor}, false},
                {{"gsettings", "set", esquema, "picture-options", "'zoom'"}, true}};
    }
    const std::string esquema = "org.gnome.desktop.background";
    return {{{"gsettings", "set", esquema, "picture-uri", valor}, false},
            // GNOME before 42 has no dark-style key.
            {{"gsettings", "set", esquema, "picture-uri-dark", valor}, true},
            {{"gsettings", "set", esquema, "picture-options", "'zoom'"}, true}};
}

Argumentos gsettings_leer(sesion::Tipo tipo) {
    return {"gsettings", "get",
            tipo == sesion::Tipo::cinnamon ? "org.cinnamon.desktop.background"
                                           : "org.gnome.desktop.background",
            "picture-uri"};
}

Argumentos xrandr_monitores() {
    return {"xrandr", "--listmonitors"};
}

// The sample line yields "M0": the optional "+" and "*" marks stay outside the capture. The
// "Monitors: N" heading has no leading index, so it doesn't match.
std::vector<std::string> monitores_xrandr(const std::string& salida) {
    // " 0: +*M0 1920/508x1080/286+0+0  screen"
    static const std::regex LINEA(R"(^\s*\d+:\s+[+]?[*]?(\S+)\s+\d+/\d+x\d+/\d+[+-]\d+[+-]\d+)");
    std::vector<std::string> r;
    std::istringstream s(salida);
    for (std::string linea; std::getline(s, linea);) {
        std::smatch m;
        if (std::regex_search(linea, m, LINEA)) r.push_back(m[1]);
    }
    return r;
}

Argumentos feh(const std::vector<fs::path>& rutas) {
    Argumentos a = {"feh", "--bg-fill"};
    for (const auto& r : rutas) a.push_back(r.string());
    return a;
}

// Desktops with a negative screen are left out. The sort needs its comparison function because
// JavaScript otherwise sorts as text, putting 10 before 2. The blank-joined result is what
// pantallas_kde splits.
std::string guion_kde_pantallas() {
    return "var s = [];\n"
           "var ds = desktops();\n"
           "for (var i = 0; i < ds.length; i++) { if (ds[i].screen >= 0) s.push(ds[i].screen); }\n"
           "s.sort(function (a, b) { return a - b; });\n"
           "print(s.join(' '));\n";
}

std::string guion_kde_poner(const fs::path& ruta, const std::optional<std::string>& pantalla) {
    // With -1 the script's `pantalla >= 0` test is false, so no desktop is skipped and all get the
    // image.
    std::string numero = "-1";
    if (pantalla) {
        // The number goes into the script unquoted, so anything but digits would become script
        // code.
        if (pantalla->empty() || pantalla->find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error("pantalla de Plasma no valida: " + *pantalla);
        numero = *pantalla;
    }
    // A JSON string is a valid script string; ASCII-only output also escapes U+2028/U+2029.
    const std::string uri = nlohmann::json(uri_de_archivo(ruta)).dump(-1, ' ', true);
    // In the script, the plugin's config group is selected before writeConfig, which writes into
    // whichever group is current.
    return "var pantalla = " + numero +
           ";\n"
           "var ds = desktops();\n"
           "for (var i = 0; i < ds.length; i++) {\n"
           "  var d = ds[i];\n"
           "  if (pantalla >= 0 && d.screen != pantalla) continue;\n"
           "  d.wallpaperPlugin = 'org.kde.image';\n"
           "  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
           "  d.writeConfig('Image', " +
           uri + ");\n}\n";
}

// The "string:" prefix gives dbus-send the argument's type; the whole script, line breaks
// included, stays one argument.
Argumentos dbus_kde(const std::string& guion) {
    return {"dbus-send",      "--session",
            "--print-reply",  "--dest=org.kde.plasmashell",
            "/PlasmaShell",   "org.kde.PlasmaShell.evaluateScript",
            "string:" + guion};
}

// Takes everything from the first `string "` (8 characters) to the last quote, so quotes inside
// the text survive. For `string "0 1"` the quotes around the text sit at 7 and 11, giving 3
// characters from 8. When the opening quote is the only one, `fin` is `inicio + 7` and there is no
// text.
std::optional<std::string> texto_dbus(const std::string& salida) {
    auto inicio = salida.find("string \"");
    auto fin = salida.rfind('"');
    if (inicio == std::string::npos || fin < inicio + 8) return std::nullopt;
    return salida.substr(inicio + 8, fin - inicio - 8);
}

// Words that aren't all digits are dropped, so each result passes the check in guion_kde_poner.
std::vector<std::string> pantallas_kde(const std::string& texto) {
    std::vector<std::string> r;
    std::istringstream s(texto);
    for (std::string p; s >> p;)
        if (p.find_first_not_of("0123456789") == std::string::npos) r.push_back(p);
    return r;
}

Argumentos xfconf_listar() {
    return {"xfconf-query", "--channel", "xfce4-desktop", "--list"};
}

// The name is compared as plain text after the match, never put into the pattern, so "DP-1"
// doesn't pick up "DP-10" and its punctuation has no regex meaning. A monitor gives one property
// per workspace listed.
std::vector<std::string> propiedades_xfce(const std::string& listado, const std::string& monitor) {
    std::vector<std::string> r;
    std::istringstream s(listado);
    static const std::regex FORMA(
        R"(^/backdrop/screen\d+/monitor([^/]+)/workspace\d+/last-image$)");
    for (std::string linea; std::getline(s, linea);) {
        std::smatch m;
        if (std::regex_match(linea, m, FORMA) && m[1] == monitor) r.push_back(linea);
    }
    return r;
}

// Existing properties are only set; a new one needs `--create` and a type. For "eDP-1" that is
// "/backdrop/screen0/monitoreDP-1/workspace0/last-image".
std::vector<Orden> xfconf_poner(const std::vector<std::string>& propiedades,
                                const std::string& monitor, const fs::path& ruta) {
    std::vector<Orden> r;
    for (const auto& p : propiedades)
        r.push_back({{"xfconf-query", "--channel", "xfce4-desktop", "--property", p, "--set",
                      ruta.string()}});
    if (r.empty())
        r.push_back({{"xfconf-query", "--channel", "xfce4-desktop", "--property",
                      "/backdrop/screen0/monitor" + monitor + "/workspace0/last-image", "--create",
                      "--type", "string", "--set", ruta.string()}});
    return r;
}

Argumentos sway_salidas() {
    return {"swaymsg", "--raw", "--type", "get_outputs"};
}

std::vector<std::string> salidas_sway(const std::string& json) {
    std::vector<std::string> r;
    // With exceptions off, bad JSON gives a discarded value, which isn't an array, so the result
    // is an empty list.
    auto datos = nlohmann::json::parse(json, nullptr, false);
    if (!datos.is_array()) return r;
    for (const auto& s : datos) {
        // An output without an "active" field counts as inactive.
        if (!s.is_object() || !s.value("active", false)) continue;
        auto nombre = s.find("name");
        if (nombre != s.end() && nombre->is_string() && !nombre->get<std::string>().empty())
            r.push_back(nombre->get<std::string>());
    }
    return r;
}

// Stricter than the set uri_de_archivo leaves bare: "~" is refused because a shell-like reader
// expands it. Bytes from 0x80 up pass, so accented UTF-8 names need no link. An empty path is
// refused.
bool ruta_llana(const fs::path& ruta) {
    for (unsigned char c : ruta.string()) {
        bool llano = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '/' || c == '+' || c >= 0x80;
        if (!llano) return false;
    }
    return !ruta.empty();
}

Argumentos sway_poner(const std::string& salida, const fs::path& ruta) {
    if (!ruta_llana(ruta)) throw std::runtime_error("ruta no apta para sway: " + ruta.string());
    // Output names come from sway itself; quoting keeps the command one command.
    return {"swaymsg", "--", "output", "\"" + salida + "\"", "bg", ruta.string(), "fill"};
}

Argumentos usuario_monitores(const fs::path& programa) {
    return {programa.string(), "--monitores"};
}

Argumentos usuario_poner(const fs::path& programa, const fs::path& ruta,
                         const std::optional<std::string>& monitor) {
    Argumentos a = {programa.string(), ruta.string()};
    if (monitor) a.push_back(*monitor);
    return a;
}

// Trailing blanks and carriage returns go, so "DP-1 \r" gives "DP-1"; leading and inner blanks
// stay part of the identifier.
std::vector<std::string> lineas(const std::string& salida) {
    std::vector<std::string> r;
    std::istringstream s(salida);
    for (std::string linea; std::getline(s, linea);) {
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == ' ')) linea.pop_back();
        if (!linea.empty()) r.push_back(linea);
    }
    return r;
}

}  // namespace ordenes
