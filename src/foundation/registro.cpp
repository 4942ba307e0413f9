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
    // Keys, signatures, session keys, tokens, sign-in codes and passwords in query strings and
    // form bodies ("api_key=...", "refresh_token=..."), whatever the characters of the value up
    // to the next parameter: a key pasted with a blank or a typo is still a key. In JSON replies
    // or files echoed into an error ("access_token": "..."); the value of an Authorization header
    // ("Authorization: Bearer ...").
    static const std::regex forma(
        "\\b(api_key|api_sig|sk|token|refresh_token|access_token|code|code_verifier|"
        "client_secret|password)=[^&\\s\"'<>]+",
        std::regex::icase);
    static const std::regex en_json(
        "\"(api_key|refresh_token|access_token|spotify_refresh|client_secret|password)\"(\\s*:\\s*)"
        "\"(?:[^\"\\\\]|\\\\.)*\"");
    static const std::regex autorizacion("\\b(authorization)(\"?\\s*[:=]\\s*\"?)[^\"\\r\\n,}]+",
                                         std::regex::icase);
    std::string s = std::regex_replace(texto, forma, "$1=(oculta)");
    s = std::regex_replace(s, en_json, "\"$1\"$2\"(oculta)\"");
    return std::regex_replace(s, autorizacion, "$1$2(oculta)");
}

std::string visible(std::string_view texto) {
    static const char* const HEX = "0123456789abcdef";
    std::string r;
    r.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c == '\n') {
            r += "\\n";
        } else if (c == '\r') {
            r += "\\r";
        } else if (c == '\t') {
            r += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            r += "\\x";
            r += HEX[c >> 4];
            r += HEX[c & 0xf];
        } else if (c >= 0xc2 && c <= 0xe2 && i + 1 < texto.size()) {
            // Two- and three-byte sequences: C1 controls (U+0080-U+009F), the Arabic letter mark
            // (U+061C), the marks and embeddings of U+200E-U+200F and U+202A-U+202E, the line
            // and paragraph separators (U+2028-U+2029), the isolates (U+2066-U+2069).
            const auto c1 = static_cast<unsigned char>(texto[i + 1]);
            const auto c2 = i + 2 < texto.size() ? static_cast<unsigned char>(texto[i + 2]) : 0;
            unsigned punto = 0;
            std::size_t largo = 0;
            if (c == 0xc2 && c1 >= 0x80 && c1 <= 0x9f) {
                punto = c1, largo = 2;
            } else if (c == 0xd8 && c1 == 0x9c) {
                punto = 0x61c, largo = 2;
            } else if (c == 0xe2 && c1 == 0x80 &&
                       (c2 == 0x8e || c2 == 0x8f || (c2 >= 0xa8 && c2 <= 0xae))) {
                punto = 0x2000u + (c2 - 0x80u), largo = 3;
            } else if (c == 0xe2 && c1 == 0x81 && c2 >= 0xa6 && c2 <= 0xa9) {
                punto = 0x2040u + (c2 - 0x80u), largo = 3;
            }
            if (largo == 0) {
                r += static_cast<char>(c);
                continue;
            }
            r += "\\u";
            for (int d = 12; d >= 0; d -= 4) r += HEX[(punto >> d) & 0xf];
            i += largo - 1;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

void registrar(const std::string& mensaje) {
    registrar_lineas({mensaje});
}

void registrar_lineas(const std::vector<std::string>& lineas) {
    try {
        static std::once_flag una;
        std::call_once(una, plataforma::no_morir_por_la_salida);
        std::lock_guard<std::mutex> l(cerrojo());
        // Under the message: the width of "YYYY-MM-DD HH:MM:SS" and its two blanks.
        static const std::string SANGRIA(21, ' ');
        std::string entrada = hora_local() + "  ";
        for (std::size_t i = 0; i < lineas.size(); ++i)
            entrada += (i ? SANGRIA : std::string()) + visible(sin_secretos(lineas[i])) + '\n';
        if (lineas.empty()) entrada += '\n';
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
