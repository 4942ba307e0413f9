#include "foundation/registro.hpp"

#include <unicode/unistr.h>

#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>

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

// Invalid UTF-8 sequences become U+FFFD, so a damaged log stays readable text.
std::string utf8_valido(const std::string& bytes) {
    std::string limpio;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(limpio);
    return limpio;
}

// Keeps the last lines of an oversized log; a failure leaves the file as it was.
void recortar_si_hace_falta(const fs::path& log) {
    std::error_code ec;
    if (!fs::exists(log, ec)) return;
    const auto tam = fs::file_size(log, ec);
    if (ec || tam <= LIMITE_BYTES) return;

    std::ifstream entrada(log, std::ios::binary);
    if (!entrada) return;
    std::ostringstream todo;
    todo << entrada.rdbuf();
    entrada.close();

    std::deque<std::string> lineas;
    std::istringstream texto(utf8_valido(todo.str()));
    for (std::string linea; std::getline(texto, linea);) {
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        lineas.push_back(std::move(linea));
        if (lineas.size() > LINEAS_QUE_QUEDAN) lineas.pop_front();
    }
    std::string salida;
    for (const auto& l : lineas) salida += l + '\n';
    std::ofstream(log, std::ios::binary | std::ios::trunc) << salida;
}

}  // namespace

std::string sin_secretos(const std::string& texto) {
    static const std::regex clave("api_key=[0-9a-fA-F]+");
    return std::regex_replace(texto, clave, "api_key=(oculta)");
}

void registrar(const std::string& mensaje) {
    try {
        std::lock_guard<std::mutex> l(cerrojo());
        const std::string entrada = hora_local() + "  " + sin_secretos(mensaje);
        std::cout << utf8_valido(entrada) << '\n' << std::flush;
        std::cout.clear();  // a process without a console must not stay in a failed state

        const fs::path log = rutas::LOG();
        recortar_si_hace_falta(log);
        std::ofstream(log, std::ios::binary | std::ios::app) << entrada << '\n';
    } catch (...) {
        // Logging never stops a pass.
    }
}

}  // namespace registro
