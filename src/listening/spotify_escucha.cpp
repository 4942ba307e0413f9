/*
 * Serves small HTTP requests on a loopback port until one brings the awaited code or a stop is
 * asked for. The constructor binds the port and starts one thread, which polls the listener
 * together with the open connections, gathers each request's bytes and answers once its headers
 * are complete. Sockets and connections belong to that thread while it runs; the code crosses to
 * the caller under a mutex, and the stop comes back as an atomic flag.
 */
#include "listening/spotify_escucha.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/texto.hpp"
#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify {

namespace {

using Reloj = std::chrono::steady_clock;
using toma::Toma;

// How long one wait lasts at most: the longest a stop waits for the serving thread.
constexpr int ESPERA_MS = 50;
// Connections taken per round, so that a flood of connections cannot starve the ones already
// accepted (the browser's among them) of their reading.
constexpr int ACEPTADAS_POR_VUELTA = 16;

// The deadline is fixed on acceptance and arriving bytes do not extend it. Nothing closes the
// socket on destruction, so whoever drops a Conexion must call toma::cerrar first.
struct Conexion {
    Toma toma;
    Reloj::time_point limite;
    std::string leido;
};

std::string respuesta(int estado, const char* razon, const std::string& cuerpo) {
    return "HTTP/1.1 " + std::to_string(estado) + " " + razon +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
}

}  // namespace

struct Escucha::Estado {
    std::string esperado;
    Reloj::duration plazo;
    Toma escucha = toma::NINGUNA;
    std::deque<Conexion> conexiones;
    std::atomic<bool> parando{false};
    mutable std::mutex cerrojo;
    std::optional<std::string> codigo;

    // Answers a whole request; true when it brought the permission.
    bool responder(const Conexion& c) {
        auto fin_linea = c.leido.find("\r\n");
        std::string_view linea(c.leido.data(), std::min(fin_linea, c.leido.size()));
        auto espacio = linea.find(' ');
        std::string_view metodo = linea.substr(0, espacio);
        std::string destino;
        if (espacio != std::string_view::npos) {
            auto resto = linea.substr(espacio + 1);
            destino = std::string(resto.substr(0, resto.find(' ')));
        }
        if (metodo != "GET") {
            toma::escribir(c.toma, respuesta(405, "Method Not Allowed", ""));
            return false;
        }
        auto codigo_recibido = parametro(destino, "code");
        // A missing state is an empty optional, which never equals the expected string, so it is
        // refused like a wrong one.
        const bool valido =
            codigo_recibido && !codigo_recibido->empty() && parametro(destino, "state") == esperado;
        if (valido) {
            std::lock_guard<std::mutex> l(cerrojo);
            codigo = std::move(codigo_recibido);
        }
        toma::escribir(c.toma,
                       respuesta(200, "OK", pagina(valido ? PAGINA_LISTO : PAGINA_SIN_PERMISO)));
        return valido;
    }

    // Reads what a connection sent; true when it is done with (answered, closed or too big).
    bool leer(Conexion& c, bool& permiso) {
        char bloque[4096];
        for (;;) {
            long n = toma::leer(c.toma, bloque, sizeof bloque);
            if (n < 0) return false;
            if (n == 0) return true;
            c.leido.append(bloque, static_cast<std::size_t>(n));
            // The whole buffer is searched, since the blank line may be split between two reads.
            // It is tested before the size, so a request completed by the read that passes
            // MAX_PEDIDO is still answered.
            if (c.leido.find("\r\n\r\n") != std::string::npos) {
                permiso = responder(c);
                return true;
            }
            if (c.leido.size() > MAX_PEDIDO) return true;
        }
    }

    void servir() {
        std::vector<Toma> tomas;
        std::vector<bool> listas;
        bool permiso = false;
        while (!parando && !permiso) {
            auto ahora = Reloj::now();
            std::erase_if(conexiones, [&](const Conexion& c) {
                if (c.limite > ahora) return false;
                toma::cerrar(c.toma);
                return true;
            });
            int espera = ESPERA_MS;
            for (const auto& c : conexiones) {
                auto queda =
                    std::chrono::duration_cast<std::chrono::milliseconds>(c.limite - ahora);
                // Rounding up avoids a zero wait: 0.4 ms left truncates to 0 and waits 1 ms, where
                // 0 would spin until the deadline.
                espera = std::min(espera, static_cast<int>(queda.count()) + 1);
            }
            // The listener takes index 0, so connection i is at i + 1 in both vectors.
            tomas.assign(1, escucha);
            for (const auto& c : conexiones) tomas.push_back(c.toma);
            toma::esperar(tomas, listas, espera);

            // Connections that sent something: read them before taking new ones.
            for (std::size_t i = conexiones.size(); i-- > 0 && !permiso;) {
                if (!listas[i + 1]) continue;
                if (leer(conexiones[i], permiso)) {
                    toma::cerrar(conexiones[i].toma);
                    // Going from the back keeps the lower indexes matched to listas: erasing
                    // connection 2 leaves 0 and 1 at entries 1 and 2.
                    conexiones.erase(conexiones.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (permiso || !listas[0]) continue;
            for (int n = 0; n < ACEPTADAS_POR_VUELTA && !permiso; ++n) {
                Toma t = toma::aceptar(escucha);
                if (t == toma::NINGUNA) break;
                // Connections are appended as they are accepted, so the front is the oldest; with
                // 64 held, the next one closes it.
                if (conexiones.size() >= MAX_CONEXIONES) {
                    toma::cerrar(conexiones.front().toma);
                    conexiones.pop_front();
                }
                Conexion c{t, Reloj::now() + plazo, {}};
                // A browser's request is usually there already.
                if (leer(c, permiso))
                    toma::cerrar(c.toma);
                else
                    conexiones.push_back(std::move(c));
            }
        }
        // Listening stops right after the permission, and with the stop.
        for (const auto& c : conexiones) toma::cerrar(c.toma);
        conexiones.clear();
        toma::cerrar(escucha);
    }
};

std::string pagina(const std::string& titulo) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Fondalia</title></head>"
           "<body style=\"font-family:'Segoe UI',sans-serif;background:#111;color:#eee;"
           "text-align:center;padding-top:80px\"><h2>" +
           titulo + "</h2></body></html>";
}

std::optional<std::string> parametro(const std::string& destino, const std::string& nombre) {
    auto q = destino.find('?');
    if (q == std::string::npos) return std::nullopt;
    std::string_view consulta(destino);
    consulta.remove_prefix(q + 1);
    consulta = consulta.substr(0, consulta.find('#'));
    while (!consulta.empty()) {
        auto y = consulta.find('&');
        std::string_view par = consulta.substr(0, y);
        auto igual = par.find('=');
        // Pairs are split before decoding, so an encoded %26 in a value does not end it. A name
        // without "=" gives an empty string, which differs from an absent one.
        if (texto::sin_escapes(par.substr(0, igual), true) == nombre)
            return igual == std::string_view::npos
                       ? std::string()
                       : texto::sin_escapes(par.substr(igual + 1), true);
        // The last pair has no "&": y + 1 would wrap from npos to 0, remove nothing and loop for
        // ever.
        if (y == std::string_view::npos) break;
        consulta.remove_prefix(y + 1);
    }
    return std::nullopt;
}

Escucha::Escucha(int puerto, std::string estado, std::chrono::milliseconds plazo)
    : e_(std::make_unique<Estado>()) {
    e_->esperado = std::move(estado);
    e_->plazo = plazo;
    e_->escucha = toma::escuchar(puerto);
    if (e_->escucha == toma::NINGUNA)
        throw std::runtime_error("No pude escuchar en 127.0.0.1:" + std::to_string(puerto) +
                                 " (el puerto esta ocupado).");
    // The thread holds a plain pointer to the state, valid because the destructor joins it before
    // e_ is freed. A failed bind throws before this, so no thread is left to join.
    hilo_ = std::thread([e = e_.get()] { e->servir(); });
}

Escucha::~Escucha() {
    parar();
}

std::optional<std::string> Escucha::codigo() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return e_->codigo;
}

void Escucha::parar() {
    // A thread that ended by itself after the permission is still joinable and must be joined;
    // after that join, this test makes a later call return.
    if (!hilo_.joinable()) return;
    e_->parando = true;
    hilo_.join();
}

}  // namespace spotify
