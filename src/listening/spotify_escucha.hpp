// The loopback listener of the Spotify sign-in: a small HTTP server on 127.0.0.1 that receives
// the browser's redirect and keeps the authorization code it carries.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace spotify {

// Heading of the page shown after the redirect with a code, and after any other request.
inline constexpr const char* PAGINA_LISTO = "Listo, ya podes volver a la app.";
inline constexpr const char* PAGINA_SIN_PERMISO = "No llego el permiso.";

class Escucha {
  public:
    // Binds 127.0.0.1:puerto and serves one request at a time on a background thread. Raises
    // std::runtime_error when the port cannot be bound (already in use).
    explicit Escucha(int puerto);
    // Stops the listener (see `parar`).
    ~Escucha();
    Escucha(const Escucha&) = delete;
    Escucha& operator=(const Escucha&) = delete;

    // The `code` of the latest request that carried one; requests without one (a denial, the
    // browser asking for a page icon) never clear it.
    std::optional<std::string> codigo() const;
    // Stops serving and joins the thread; a second call does nothing.
    void parar();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
    std::unique_ptr<httplib::Server> servidor_;
    std::thread hilo_;
};

// The small page answered to every request: Segoe UI, #111 background, #eee text, centred, 80
// pixels from the top, one level-2 heading.
std::string pagina(const std::string& titulo);

}  // namespace spotify
