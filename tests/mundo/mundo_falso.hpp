// A whole sample listening world on 127.0.0.1: one Last.fm user with plays, top lists, weekly
// charts and tags; the catalogues (iTunes Search, Deezer, MusicBrainz with the Cover Art Archive);
// the Wikidata Query Service; and image hosts serving JPEG covers and photos drawn on demand.
// Driven by a data file (tests/mundo/datos/mundo.json), answering in the real services' shapes.
//
// Every service lives under its own path prefix of one server, so `servicios_json()` gives the
// text of a `servicios.json` that points the program at it:
//   lastfm -> <base>/lastfm, itunes -> <base>/itunes, deezer -> <base>/deezer,
//   musicbrainz -> <base>/musicbrainz, coverartarchive -> <base>/caa, wikidata -> <base>/wikidata.
// Control routes (never counted as requests): /control/sonando?artista=&album=&tema= (no
// artista: nothing playing), /control/caido?si=1|0, /control/peticiones, /control/olvidar.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http.hpp"

namespace mundo {

// What the Last.fm user is playing.
struct Tema {
    std::string artista;
    std::string album;
    std::string tema;
};

// One request that reached a service.
struct Pedido {
    std::string servicio;  // "lastfm", "itunes", "deezer", "musicbrainz", "caa", "wikidata", "img"
    std::string metodo;    // "GET", "HEAD"
    std::string ruta;      // path after the service prefix
    http::Pares consulta;
    std::string param(const std::string& nombre) const;
};

class MundoFalso {
  public:
    // Loads the world and starts serving on a free loopback port (or `puerto`). Raises when the
    // file cannot be read or the port cannot be bound.
    explicit MundoFalso(const std::filesystem::path& datos, int puerto = 0);
    ~MundoFalso();
    MundoFalso(const MundoFalso&) = delete;
    MundoFalso& operator=(const MundoFalso&) = delete;

    // "http://127.0.0.1:<port>"
    std::string base() const;
    // The JSON text of a servicios.json pointing every service at this world.
    std::string servicios_json() const;

    // What the user plays now (nothing: no track playing).
    void sonar(const std::optional<Tema>& tema);
    // Every service answers 503 with an HTML page while `caido` holds.
    void caer(bool caido);

    // Requests to the services (not to the control routes), oldest first.
    std::vector<Pedido> pedidos() const;
    // How many requests reached `servicio` ("" for any) with every pair of `condiciones`.
    size_t cuantos(const std::string& servicio = "", const http::Pares& condiciones = {}) const;
    void olvidar();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

}  // namespace mundo
