// The cover resolver: an artist and an album (or a track) become an album metadata record with
// a large cover address, found in iTunes Search, then Deezer, then MusicBrainz with the Cover
// Art Archive, completed with the band's nationalities and cached for good in resueltos.json.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "foundation/texto.hpp"

namespace fuentes {

// The name services every resolver caller uses, under the resolver's name.
using texto::limpiar_titulo;
using texto::MIN_ARTISTA;
using texto::normalizar;
using texto::sim;

// Album metadata record. `paises` is absent only in cache entries written before it existed.
struct Meta {
    std::string artista;         // as the catalogue spells it
    std::string album;           // cleaned title
    std::string anio;            // first four characters of the release date, or ""
    std::string arte;            // cover address, never empty in a returned record
    std::string fuente;          // "itunes", "deezer", "musicbrainz", "itunes/tema", "deezer/tema"
    std::string artista_pedido;  // the artist exactly as asked for
    std::optional<std::string> paises;  // "ARGENTINA / URUGUAY", or ""

    bool operator==(const Meta&) const = default;
};

template <class J>
void to_json(J& j, const Meta& m) {
    j = J::object();
    j["artista"] = m.artista;
    j["album"] = m.album;
    j["anio"] = m.anio;
    j["arte"] = m.arte;
    j["fuente"] = m.fuente;
    j["artista_pedido"] = m.artista_pedido;
    if (m.paises) j["paises"] = *m.paises;
}

// Members of another type read as empty; raises only when `j` is not an object.
template <class J>
void from_json(const J& j, Meta& m) {
    auto t = [&j](const char* k) {
        const auto it = j.find(k);
        return it != j.end() && it->is_string() ? it->template get<std::string>() : std::string();
    };
    if (!j.is_object()) throw std::runtime_error("registro de disco no valido");
    m.artista = t("artista");
    m.album = t("album");
    m.anio = t("anio");
    m.arte = t("arte");
    m.fuente = t("fuente");
    m.artista_pedido = t("artista_pedido");
    const auto p = j.find("paises");
    m.paises = p != j.end() && p->is_string() ? std::optional(p->template get<std::string>())
                                              : std::nullopt;
}

// Resolver cache keys: artist|album and tema|artist|track, from the names' key forms.
std::string clave_album(const std::string& artista, const std::string& album);
std::string clave_tema(const std::string& artista, const std::string& tema);

// The album of an artist (any album of theirs when `album` is empty), or nothing. Never raises
// for a catalogue failure. A record is cached, and so is a miss when every catalogue answered
// "nothing"; when nothing was found because a catalogue failed, nothing is cached and `caido`
// (when given) is set, so that callers with caches of their own do not store a miss either.
std::optional<Meta> resolver(const std::string& artista, const std::string& album = "",
                             bool* caido = nullptr);

// The album that holds a track, through iTunes and Deezer track searches, or nothing; cached
// the same way.
std::optional<Meta> resolver_por_tema(const std::string& artista, const std::string& tema);

// Forgets when the last MusicBrainz search was made (tests).
void reiniciar_reloj();

}  // namespace fuentes
