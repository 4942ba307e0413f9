#include "foundation/registro.hpp"

#include <ctime>
#include <deque>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>

#include "foundation/archivos.hpp"
#include "foundation/registro_plataforma.hpp"
#include "foundation/rutas.hpp"

namespace registro {

namespace {

namespace fs = std::filesystem;

// Past this size the log is cut back to its most recent lines before the next entry.
constexpr std::uintmax_t LIMITE_BYTES = 524288;
constexpr std::size_t LINEAS_QUE_QUEDAN = 500;

std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

// "%Y-%m-%d %H:%M:%S" in local time. std::localtime shares a buffer, hence the caller's lock.
std::string hora_local() {
    std::time_t t = std::time(nullptr);
    char texto[32] = {};
    if (const std::tm* tm = std::localtime(&t)) {
        std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M:%S", tm);
    }
    return texto;
}

// Keeps the last lines of an oversized log. The cut is written aside and renamed over the log,
// so a link in the log's place is replaced, not its target cut; a failure leaves the file as it
// was.
void recortar_si_hace_falta(const fs::path& log) {
    std::error_code ec;
    if (fs::symlink_status(log, ec).type() != fs::file_type::regular) return;
    const auto tam = fs::file_size(log, ec);
    if (ec || tam <= LIMITE_BYTES) return;

    const std::optional<std::string> todo = archivos::leer_bytes(log);
    if (!todo) return;
    std::deque<std::string> lineas;
    std::istringstream texto(plataforma::utf8_valido(*todo));
    for (std::string linea; std::getline(texto, linea);) {
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        lineas.push_back(std::move(linea));
        if (lineas.size() > LINEAS_QUE_QUEDAN) lineas.pop_front();
    }
    std::string salida;
    for (const auto& l : lineas) salida += l + '\n';
    archivos::escribir(log, salida);
}

}  // namespace

std::string sin_secretos(const std::string& texto) {
    static const std::regex clave("api_key=[0-9a-fA-F]+");
    // Tokens and sign-in codes in query strings and form bodies ("refresh_token=...") and in
    // JSON replies echoed into an error ("access_token": "..."); the value of an Authorization
    // header ("Authorization: Bearer ...").
    static const std::regex forma("\\b(refresh_token|access_token|code)=[^&\\s\"'<>]+");
    static const std::regex en_json("\"(refresh_token|access_token)\"(\\s*:\\s*)\"[^\"]*\"");
    static const std::regex autorizacion("\\b(authorization)(\"?\\s*[:=]\\s*\"?)[^\"\\r\\n,}]+",
                                         std::regex::icase);
    std::string s = std::regex_replace(texto, clave, "api_key=(oculta)");
    s = std::regex_replace(s, forma, "$1=(oculta)");
    s = std::regex_replace(s, en_json, "\"$1\"$2\"(oculta)\"");
    return std::regex_replace(s, autorizacion, "$1$2(oculta)");
}

void registrar(const std::string& mensaje) {
    try {
        static std::once_flag una;
        std::call_once(una, plataforma::no_morir_por_la_salida);
        std::lock_guard<std::mutex> l(cerrojo());
        const std::string entrada = hora_local() + "  " + sin_secretos(mensaje) + '\n';
        const std::string en_consola = plataforma::utf8_valido(entrada);
        std::cout.write(en_consola.data(), static_cast<std::streamsize>(en_consola.size()));
        std::cout.flush();
        std::cout.clear();  // a closed or missing console must not leave it in a failed state

        const fs::path log = rutas::LOG();
        // Other processes append while one cuts: what they append between its reading and its
        // rename would be lost, so cutting and appending take turns.
        const archivos::Exclusivo turno(log);
        try {
            recortar_si_hace_falta(log);
        } catch (...) {
            // An uncut log is still a log.
        }
        plataforma::anexar(log, entrada);
    } catch (...) {
        // Logging never stops a pass.
    }
}

}  // namespace registro
