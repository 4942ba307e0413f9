/*
 * Turns what Plasma and sway say about their wallpapers into plain records, and those records back
 * into a script or a command. For Plasma, the output of the reading script goes through
 * plasma_leido, and guion_kde_devolver builds one script for each record. For sway, the
 * configuration text is split into words line by line, and sway_devolver builds a command from one
 * record. The readers drop what they cannot use and give an empty list on a bad reply. The two
 * builders that put a wallpaper back check the values again and raise, because a record may have
 * been stored in between.
 */
#include "desktop/linux/fondo_previo.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fondo_previo {

namespace {

// A JSON string is a valid script string; ASCII-only output also escapes U+2028/U+2029.
std::string literal(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', true);
}

// The whole string must match, so "org.kde.image" passes, while an empty string or one with a
// blank or a quote does not.
bool identificador(const std::string& s) {
    static const std::regex FORMA(R"([A-Za-z0-9._-]+)");
    return std::regex_match(s, FORMA);
}

// sway's words: blanks separate them, double or single quotes group them (quotes dropped). A line
// whose first word starts with "#" is a comment; elsewhere "#" is part of a word (colours).
std::vector<std::string> palabras(const std::string& linea) {
    std::vector<std::string> r;
    std::string actual;
    bool hay = false;
    char comilla = 0;
    for (char c : linea) {
        if (comilla) {
            if (c == comilla)
                comilla = 0;
            else
                actual += c;
        } else if (c == '"' || c == '\'') {
            comilla = c;
            // Set at the opening quote, so that "" still counts as an empty word. Quotes inside a
            // word join it: a"b c"d gives the single word ab cd.
            hay = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (hay) r.push_back(actual);
            actual.clear();
            hay = false;
        } else {
            actual += c;
            hay = true;
        }
    }
    if (hay) r.push_back(actual);
    if (!r.empty() && r[0].rfind('#', 0) == 0) r.clear();
    return r;
}

bool es_modo(const std::string& m) {
    for (const char* x : {"stretch", "fill", "fit", "center", "tile", "solid_color"})
        if (m == x) return true;
    return false;
}

// Six hex digits, or eight with alpha: "#1a2b3c" and "#1a2b3cff" pass, the short form "#fff" does
// not.
bool es_color(const std::string& c) {
    static const std::regex FORMA(R"(#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?)");
    return std::regex_match(c, FORMA);
}

}  // namespace

std::string guion_kde_leer() {
    // currentConfigGroup has to be set before readConfig, which reads from the group selected at
    // that moment.
    return "var r = [];\n"
           "var ds = desktops();\n"
           "for (var i = 0; i < ds.length; i++) {\n"
           "  var d = ds[i];\n"
           "  if (d.screen < 0) continue;\n"
           "  d.currentConfigGroup = ['Wallpaper', d.wallpaperPlugin, 'General'];\n"
           "  r.push({pantalla: d.screen, plugin: d.wallpaperPlugin,\n"
           "          imagen: String(d.readConfig('Image', ''))});\n"
           "}\n"
           "print(JSON.stringify(r));\n";
}

std::vector<Plasma> plasma_leido(const std::string& texto) {
    std::vector<Plasma> r;
    // With exceptions off, text that is not JSON gives a discarded value. That is no array, so
    // empty or broken output ends as an empty list.
    const auto datos = nlohmann::json::parse(texto, nullptr, false);
    if (!datos.is_array()) return r;
    for (const auto& d : datos) {
        if (!d.is_object()) continue;
        const auto p = d.find("pantalla");
        const auto g = d.find("plugin");
        const auto i = d.find("imagen");
        if (p == d.end() || !p->is_number_integer() || g == d.end() || !g->is_string()) continue;
        Plasma x{p->get<int>(), g->get<std::string>(), ""};
        if (i != d.end() && i->is_string()) x.imagen = i->get<std::string>();
        // The same test guion_kde_devolver raises on, so each record that leaves here can be put
        // back.
        if (x.pantalla < 0 || !identificador(x.plugin)) continue;
        r.push_back(x);
    }
    return r;
}

std::string guion_kde_devolver(const Plasma& p) {
    if (p.pantalla < 0 || !identificador(p.plugin))
        throw std::runtime_error("fondo de Plasma no valido: " + p.plugin);
    std::string g =
        "var ds = desktops();\n"
        "for (var i = 0; i < ds.length; i++) {\n"
        "  var d = ds[i];\n"
        "  if (d.screen != " +
        std::to_string(p.pantalla) +
        ") continue;\n"
        "  d.wallpaperPlugin = " +
        literal(p.plugin) + ";\n";
    // Without an image only the plugin is switched, and the Image value stored for it is left
    // alone.
    if (!p.imagen.empty())
        g += "  d.currentConfigGroup = ['Wallpaper', " + literal(p.plugin) +
             ", 'General'];\n"
             "  d.writeConfig('Image', " +
             literal(p.imagen) + ");\n";
    return g + "}\n";
}

proceso::Argumentos sway_configuracion() {
    return {"swaymsg", "--raw", "--type", "get_config"};
}

std::vector<Sway> sways_leidos(const std::string& respuesta) {
    const auto datos = nlohmann::json::parse(respuesta, nullptr, false);
    // The order of the tests matters: operator[] on a const object requires the key to exist.
    if (!datos.is_object() || !datos.contains("config") || !datos["config"].is_string()) return {};
    std::map<std::string, Sway> por_salida;
    // The map sorts by name, so this list keeps the order in which the outputs first appeared.
    std::vector<std::string> orden;
    std::istringstream lineas(datos["config"].get<std::string>());
    for (std::string linea; std::getline(lineas, linea);) {
        const auto w = palabras(linea);
        if (w.size() < 4 || w[0] != "output") continue;
        // Other settings may come before the background. In `output eDP-1 scale 2 bg /a.png fit
        // #000000` k stops at 4, so the file is word 5, the mode word 6 and the colour word 7.
        for (std::size_t k = 2; k + 1 < w.size(); ++k) {
            if (w[k] != "bg" && w[k] != "background") continue;
            Sway s{w[1], w[k + 1], "fill", ""};
            if (k + 2 < w.size() && es_modo(w[k + 2])) s.modo = w[k + 2];
            if (k + 3 < w.size() && es_color(w[k + 3])) s.color = w[k + 3];
            // Here the word after "bg" is the colour itself, so `bg #112233 solid_color` fills
            // both archivo and color. If it is no colour the line is ignored, and an earlier
            // record for that output stays.
            if (s.modo == "solid_color") {
                if (!es_color(s.archivo)) break;
                s.color = s.archivo;
            }
            if (!por_salida.count(s.salida)) orden.push_back(s.salida);
            por_salida[s.salida] = s;
            break;
        }
    }
    std::vector<Sway> r;
    for (const auto& n : orden) r.push_back(por_salida[n]);
    return r;
}

// With casa "/home/u", "~/a.png" becomes "/home/u/a.png". "~otro/a.png" matches no prefix and
// comes back unchanged.
std::string expandir_casa(const std::string& archivo, const std::string& casa) {
    for (const char* prefijo : {"~/", "$HOME/", "${HOME}/"}) {
        const std::string p = prefijo;
        if (archivo.rfind(p, 0) == 0) return casa + "/" + archivo.substr(p.size());
    }
    return archivo;
}

proceso::Argumentos sway_devolver(const Sway& s, const std::string& archivo) {
    // The output name is quoted to stay one word; a quote or line break in it could end the
    // command and start another.
    if (s.salida.empty() || s.salida.find_first_of("\"\n;,") != std::string::npos)
        throw std::runtime_error("salida de sway no valida: " + s.salida);
    // swaymsg joins its arguments into one command line, so the quotes must be part of the text
    // itself.
    const std::string salida = s.salida == "*" ? "*" : "\"" + s.salida + "\"";
    if (s.modo == "solid_color") {
        if (!es_color(s.color)) throw std::runtime_error("color de sway no valido: " + s.color);
        // The colour is taken from the record and `archivo` is not used, so a caller may pass it
        // empty.
        return {"swaymsg", "--", "output", salida, "bg", s.color, "solid_color"};
    }
    if (!es_modo(s.modo)) throw std::runtime_error("modo de sway no valido: " + s.modo);
    proceso::Argumentos a = {"swaymsg", "--", "output", salida, "bg", archivo, s.modo};
    if (!s.color.empty()) {
        if (!es_color(s.color)) throw std::runtime_error("color de sway no valido: " + s.color);
        a.push_back(s.color);
    }
    return a;
}

}  // namespace fondo_previo
