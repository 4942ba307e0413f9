// The sample world's data: artists, albums and the plays derived from them, and the request
// and reply types the service modules share.
#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "mundo/mundo_falso.hpp"
#include "rendering/imagen/imagen.hpp"

namespace mundo {

using json = nlohmann::json;

struct Album {
    int id = 0;
    std::size_t artista = 0;
    std::string titulo;
    std::string fecha;  // "YYYY-MM-DD"
    int reproducciones = 0;
    int dias = 0;  // the first play was this many days ago
    std::array<imagen::Color, 2> colores{};
    std::vector<std::string> temas;
};

struct Artista {
    int id = 0;
    std::string nombre;
    std::string tipo;  // "Group", "Person"
    std::string pais;  // ISO code
    bool wikidata = false;
    std::vector<std::string> miembros_de;  // member countries, for the member-by-member way
    std::vector<std::pair<std::string, int>> tags;
    std::vector<std::size_t> albumes;
    std::set<std::string> catalogos;  // "itunes", "deezer", "musicbrainz"
};

struct Escucha {
    double cuando = 0;  // seconds since the epoch
    std::size_t album = 0;
    std::size_t tema = 0;
};

struct Datos {
    std::string usuario;
    double inicio = 0;  // when the world was made; plays are dated back from it
    int registrado_dias = 0;
    json paises;  // ISO code -> {qid, es, en}
    std::vector<Artista> artistas;
    std::vector<Album> albumes;
    std::vector<Escucha> escuchas;  // newest first
};

// Reads the data file and dates the plays back from `ahora`. Raises on a malformed file.
Datos cargar(const std::filesystem::path& archivo, double ahora);

// Identifiers in the catalogues' forms.
std::string mbid_artista(const Artista& a);
std::string mbid_album(const Album& a);
std::string qid_artista(const Artista& a);

// A reply of the fake services.
struct Respuesta {
    int estado = 200;
    std::string cuerpo;
    std::string tipo = "application/json";
    http::Pares cabeceras;
};

inline Respuesta en_json(const json& j, int estado = 200) {
    return {estado, j.dump(), "application/json", {}};
}

// Comparison forms for matching the free-text searches of the catalogues.
std::string plano(const std::string& s);  // accent-free lower case, trimmed
bool contiene(const std::string& grande, const std::string& chico);  // on the `plano` forms

// The services. `base` is the world's address, for the image links the replies carry.
Respuesta lastfm(const Datos& d, const Pedido& p, const std::optional<Tema>& sonando,
                 const std::string& base);
Respuesta itunes(const Datos& d, const Pedido& p, const std::string& base);
Respuesta deezer(const Datos& d, const Pedido& p, const std::string& base);
Respuesta musicbrainz(const Datos& d, const Pedido& p);
Respuesta caa(const Datos& d, const Pedido& p, const std::string& base);
Respuesta wikidata(const Datos& d, const Pedido& p);
// Images: /<kind>/<id>/<W>x<H>...jpg, drawn on demand (covers: gradient, shapes, initials).
Respuesta imagenes(const Datos& d, const Pedido& p);

}  // namespace mundo
