#include "listening/arte_del_reproductor.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "foundation/texto.hpp"
#include "net/http.hpp"

namespace arte_del_reproductor {

namespace fs = std::filesystem;

namespace {

bool empieza(const std::string& s, const char* prefijo) {
    const std::string p(prefijo);
    if (s.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    return true;
}

// The path of a file address, escapes decoded; raises Rechazo for another host or a bad escape.
std::string ruta_de(const std::string& url) {
    std::string resto = url.substr(7);  // after "file://"
    const auto fin = resto.find_first_of("?#");
    if (fin != std::string::npos) resto.resize(fin);
    const auto barra = resto.find('/');
    const std::string anfitrion = barra == std::string::npos ? resto : resto.substr(0, barra);
    if (!anfitrion.empty() && anfitrion != "localhost") throw Rechazo("un archivo de otra maquina");
    if (barra == std::string::npos) throw Rechazo("una direccion de archivo sin ruta");
    auto decodificada = texto::sin_escapes_estricto(std::string_view(resto).substr(barra));
    if (!decodificada) throw Rechazo("una direccion de archivo mal escrita");
    std::string ruta = std::move(*decodificada);
    // "file:///C:/..." names a Windows drive: its path starts at the letter.
    if (ruta.size() >= 3 && ruta[0] == '/' && std::isalpha(static_cast<unsigned char>(ruta[1])) &&
        ruta[2] == ':')
        ruta.erase(0, 1);
    return ruta;
}

// Whether `ruta` lies strictly inside `carpeta`, both real paths, compared part by part.
bool dentro_de(const fs::path& ruta, const fs::path& carpeta) {
    auto r = ruta.begin();
    for (auto c = carpeta.begin(); c != carpeta.end(); ++c, ++r) {
        if (c->empty()) continue;  // a trailing separator
        if (r == ruta.end() || *r != *c) return false;
    }
    return r != ruta.end();
}

std::optional<std::string> variable(const char* nombre) {
    const char* v = std::getenv(nombre);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

}  // namespace

std::uintmax_t limite() {
    return http::LIMITE_IMAGEN;
}

fs::path casa() {
    if (const auto h = variable("USERPROFILE")) return fs::path(*h);
    if (const auto h = variable("HOME")) return fs::path(*h);
    return {};
}

fs::path archivo_permitido(const std::string& url, const fs::path& casa, std::uintmax_t limite) {
    if (!empieza(url, "file://")) throw Rechazo("no es una direccion de archivo");
    const fs::path pedida = fs::u8path(ruta_de(url));
    if (!pedida.is_absolute()) throw Rechazo("una ruta que no es absoluta");
    if (casa.empty()) throw Rechazo("no se cual es la carpeta del usuario");
    std::error_code ec;
    const fs::path real = fs::canonical(pedida, ec);
    if (ec) throw Rechazo("el archivo no existe");
    const fs::path casa_real = fs::canonical(casa, ec);
    if (ec || !dentro_de(real, casa_real))
        throw Rechazo("un archivo fuera de la carpeta del usuario");
    // Looked at before it is opened: a fifo or a device would block or never end.
    if (!fs::is_regular_file(fs::status(real, ec)) || ec) throw Rechazo("no es un archivo comun");
    const std::uintmax_t tamano = fs::file_size(real, ec);
    if (ec) throw Rechazo("no pude ver su tamano");
    if (tamano > limite)
        throw Rechazo("un archivo de " + std::to_string(tamano) + " bytes, mas de " +
                      std::to_string(limite));
    return real;
}

std::string direccion_de_archivo(const fs::path& ruta) {
    static const char* HEX = "0123456789ABCDEF";
    const std::u8string u8 = fs::absolute(ruta).generic_u8string();
    const std::string camino(u8.begin(), u8.end());
    std::string r = "file://";
    if (camino.empty() || camino[0] != '/') r += '/';  // "C:/...": a drive
    for (const char c : camino) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0 || std::string_view("-._~/:").find(c) != std::string_view::npos) {
            r += c;
        } else {
            r += '%';
            r += HEX[b >> 4];
            r += HEX[b & 15];
        }
    }
    return r;
}

std::string leer(const std::string& url, const fs::path& casa, std::uintmax_t limite) {
    if (empieza(url, "http://") || empieza(url, "https://")) {
        http::Opciones op;
        op.cabeceras = {{"User-Agent", http::AGENTE_DESCARGAS}};
        op.tiempo_s = 30;
        op.seguir_redirecciones = true;
        op.limite_bytes = static_cast<std::size_t>(limite);
        http::Respuesta r;
        try {
            r = http::get(url, {}, op);
        } catch (const http::PlazoVencido&) {
            throw;  // the pass's own deadline: the pass says so
        } catch (const std::exception& e) {
            throw Rechazo(std::string("no pude bajarla (") + e.what() + ")");
        }
        if (r.estado >= 400) throw Rechazo("la web contesto " + std::to_string(r.estado));
        return std::move(r.cuerpo);
    }
    if (!empieza(url, "file://")) throw Rechazo("una direccion que no es de la web ni un archivo");
    const fs::path real = archivo_permitido(url, casa, limite);
    std::error_code ec;
    const std::uintmax_t tamano = fs::file_size(real, ec);
    std::ifstream f(real, std::ios::binary);
    if (ec || !f) throw Rechazo("no pude abrirlo");
    // Read up to one byte past what it held: a file that grew since its size was looked at is
    // refused (it may be past the ceiling by now, or half written).
    std::string bytes(static_cast<std::size_t>(std::min(tamano, limite)) + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    if (bytes.size() > std::min(tamano, limite))
        throw Rechazo("el archivo crecio mientras lo leia");
    return bytes;
}

}  // namespace arte_del_reproductor
