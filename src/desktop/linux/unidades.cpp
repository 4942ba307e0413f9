#include "desktop/linux/unidades.hpp"

#include <sstream>
#include <stdexcept>

namespace unidades {

namespace {

void sin_controles(const std::string& texto) {
    for (unsigned char c : texto)
        if (c < 0x20 || c == 0x7f)
            throw std::invalid_argument("la ruta lleva un caracter de control: " + texto);
}

// The escaping of a desktop entry's string values: backslash and the control characters the
// format names, and a leading blank (which the reader would trim).
std::string cadena(const std::string& texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\r')
            r += "\\r";
        else if (c == ' ' && i == 0)
            r += "\\s";
        else
            r += c;
    }
    return r;
}

std::string texto_de(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace

namespace {

// Units written before the shell form ran such paths through env, which read a path holding "="
// as a variable assignment; they are still read back.
constexpr const char* ENV = "/usr/bin/env";
constexpr const char* SH = "/bin/sh";
// `exec "$0" "$@"`, as a unit's quoted word ("$" doubled).
constexpr const char* EXEC_SH = "\"exec \\\"$$0\\\" \\\"$$@\\\"\"";

// The words of a unit's command line, unquoted and unescaped; "$$" is left to the caller since it
// means "$" in arguments only.
std::vector<std::string> palabras(const std::string& valor) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (true) {
        i = valor.find_first_not_of(" \t", i);
        if (i == std::string::npos) break;
        std::string w;
        char comilla = 0;
        if (valor[i] == '"' || valor[i] == '\'') comilla = valor[i++];
        for (; i < valor.size(); ++i) {
            const char c = valor[i];
            if (comilla ? c == comilla : (c == ' ' || c == '\t')) {
                ++i;
                break;
            }
            if (c == '\\' && i + 1 < valor.size())
                w += valor[++i];
            else if (c == '%' && i + 1 < valor.size() && valor[i + 1] == '%')
                w += valor[i++];
            else
                w += c;
        }
        r.push_back(w);
    }
    return r;
}

}  // namespace

std::string exec_de(const fs::path& programa) {
    const std::string texto = texto_de(programa);
    sin_controles(texto);
    std::string r;
    if (texto.find_first_of("'\"\\") == std::string::npos) {
        r = "\"";
        for (char c : texto) r += c == '%' ? std::string("%%") : std::string(1, c);
        return r + "\"";
    }
    // The path as an argument of the shell, which runs it with the arguments that follow: an
    // argument may hold any character, and nothing reads it as an option or an assignment.
    r = std::string(SH) + " -c " + EXEC_SH + " \"";
    for (char c : texto) {
        if (c == '\\' || c == '"')
            r += '\\', r += c;
        else if (c == '%' || c == '$')
            r += c, r += c;
        else
            r += c;
    }
    return r + "\"";
}

std::optional<std::string> programa_de_exec(const std::string& valor) {
    std::string v = valor;
    // Prefixes that change how systemd runs the command ("-", "@", ":", "+", "!") come first.
    const auto inicio = v.find_first_not_of(" \t");
    if (inicio == std::string::npos) return std::nullopt;
    auto fin = v.find_first_not_of("-@:+!", inicio);
    v = fin == std::string::npos ? "" : v.substr(fin);
    const auto w = argumentos_de_exec(v);
    if (w.empty()) return std::nullopt;
    if (w[0] == SH && w.size() >= 4 && w[1] == "-c") return w[3];
    if (w[0] == ENV && w.size() >= 2) return w[1];
    return w[0];
}

std::vector<std::string> argumentos_de_exec(const std::string& valor) {
    auto w = palabras(valor);
    // "$$" stands for "$" in arguments.
    for (std::size_t n = 1; n < w.size(); ++n) {
        std::string r;
        for (std::size_t i = 0; i < w[n].size(); ++i) {
            r += w[n][i];
            if (w[n][i] == '$' && i + 1 < w[n].size() && w[n][i + 1] == '$') ++i;
        }
        w[n] = r;
    }
    return w;
}

std::string servicio(const fs::path& programa) {
    std::ostringstream s;
    s << "[Unit]\n"
         "Description=Fondalia: cambia el fondo de escritorio con lo que escuchas.\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
      << "ExecStart=" << exec_de(programa) << " --una-vez\n"
      << "Environment=FONDALIA_TAREA=1\n"
         "TimeoutStartSec=10min\n"
         "Nice=5\n";
    return s.str();
}

std::string temporizador() {
    return "[Unit]\n"
           "Description=Fondalia: una pasada del motor cada 2 minutos\n"
           "Wants=fondalia-escucha.service\n"
           "\n"
           "[Timer]\n"
           "OnActiveSec=0\n"
           "OnCalendar=*:0/2\n"
           "Persistent=true\n"
           "AccuracySec=1s\n"
           "Unit=fondalia.service\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::string escucha(const fs::path& programa) {
    std::ostringstream s;
    s << "[Unit]\n"
         "Description=Fondalia: el fondo sigue al reproductor del equipo al cambiar de tema\n"
         "PartOf=fondalia.timer\n"
         "\n"
         "[Service]\n"
         "Type=exec\n"
      << "ExecStart=" << exec_de(programa) << " --escuchar\n"
      << "Restart=on-abnormal\n"
         "RestartSec=30\n";
    return s.str();
}

std::optional<std::string> exec_start(const std::string& unidad) {
    std::istringstream lineas(unidad);
    for (std::string l; std::getline(lineas, l);) {
        if (l.rfind("ExecStart=", 0) == 0) return l.substr(10);
    }
    return std::nullopt;
}

std::string argumento_exec(const std::string& texto) {
    sin_controles(texto);
    std::string citado = "\"";
    for (char c : texto) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        citado += c;
    }
    citado += '"';
    std::string r;
    for (char c : citado) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '%')
            r += "%%";
        else
            r += c;
    }
    return r;
}

std::string entrada(const Entrada& e) {
    std::ostringstream s;
    s << "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
      << "Name=" << cadena(e.nombre) << "\n";
    if (!e.comentario.empty()) s << "Comment=" << cadena(e.comentario) << "\n";
    s << "Exec=" << argumento_exec(texto_de(e.programa));
    for (const auto& a : e.argumentos) s << ' ' << argumento_exec(a);
    s << "\n";
    if (!e.carpeta.empty()) s << "Path=" << cadena(texto_de(e.carpeta)) << "\n";
    if (e.icono) s << "Icon=" << cadena(texto_de(*e.icono)) << "\n";
    s << "Terminal=false\n";
    if (e.oculta)
        s << "NoDisplay=true\n";
    else
        s << "Categories=Utility;\n";
    return s.str();
}

}  // namespace unidades
