// The loopback listener of the Spotify sign-in: a small HTTP server on 127.0.0.1 that receives
// the browser's redirect and keeps the authorization code it carries.
//
// Any local program may connect to it, so no client can hold it: one thread serves every
// connection side by side, each request has an overall deadline, and stopping never waits for a
// client. Only a GET whose `state` is the one sent with the authorization request counts, the
// first such code is kept and the listener stops listening right after it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace spotify {

// Heading of the page shown after the redirect with a code, and after any other request.
inline constexpr const char* PAGINA_LISTO = "Listo, ya podes volver a la app.";
inline constexpr const char* PAGINA_SIN_PERMISO = "No llego el permiso.";

// The time a client has to send its whole request (a browser on the same machine needs a few
// milliseconds), the most connections held at once (the oldest is dropped for a new one), and
// the largest request read.
inline constexpr std::chrono::milliseconds PLAZO_PEDIDO{3000};
inline constexpr std::size_t MAX_CONEXIONES = 64;
inline constexpr std::size_t MAX_PEDIDO = 16384;

class Escucha {
  public:
    // Binds 127.0.0.1:puerto and serves on a background thread; `estado` is the `state` sent with
    // the authorization request. Raises std::runtime_error when the port cannot be bound.
    Escucha(int puerto, std::string estado, std::chrono::milliseconds plazo = PLAZO_PEDIDO);
    // Stops the listener (see `parar`).
    ~Escucha();
    Escucha(const Escucha&) = delete;
    Escucha& operator=(const Escucha&) = delete;

    // The `code` of the first GET that carried one with the right `state`; nothing before it.
    std::optional<std::string> codigo() const;
    // Stops serving, closes every connection and joins the thread, at once whatever the clients
    // are doing; a second call does nothing.
    void parar();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
    std::thread hilo_;
};

// The small page answered to every request: Segoe UI, #111 background, #eee text, centred, 80
// pixels from the top, one level-2 heading.
std::string pagina(const std::string& titulo);

// The value of `nombre` in a request target's query (form-decoded), its first occurrence;
// nothing when absent.
std::optional<std::string> parametro(const std::string& destino, const std::string& nombre);

}  // namespace spotify
