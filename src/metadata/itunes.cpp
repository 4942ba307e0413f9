// iTunes Search: album search and song search. Covers come at 1400x1400.
#include <regex>

#include "metadata/campos.hpp"
#include "metadata/catalogos.hpp"
#include "net/servicios.hpp"

namespace fuentes {

namespace {

using campos::json;
using campos::txt;

// The reply's result list (empty when the reply holds none); raises CatalogoCaido.
json buscar(const std::string& termino, const char* entidad) {
    return campos::lista(
        pedir_catalogo(
            servicios::base("itunes") + "/search",
            {{"term", termino}, {"entity", entidad}, {"media", "music"}, {"limit", "25"}}, 20),
        "results");
}

// artworkUrl100 ends in "/100x100bb.jpg"; asking for another size gives a larger image.
std::string arte_grande(const std::string& arte) {
    // The pattern is anchored at the end: "/100x100bb.jpg" and "/100x100bb.png" both become
    // "/1400x1400bb.jpg", and an address with another ending comes back unchanged.
    static const std::regex fin(R"(/\d+x\d+bb\.(jpg|png)$)");
    return std::regex_replace(arte, fin, "/1400x1400bb.jpg");
}

// Leaves the requested artist blank and the countries absent; `cascada` completes both.
Meta registro(const json& r, const char* fuente) {
    return {txt(r, "artistName"),
            limpiar_titulo(txt(r, "collectionName")),
            anio_de(txt(r, "releaseDate")),
            arte_grande(txt(r, "artworkUrl100")),
            fuente,
            "",
            std::nullopt};
}

}  // namespace

// One search gives both artist and album, so each result is scored on the two names together. With
// an empty album the score is the artist's similarity alone.
std::optional<Meta> itunes_album(const std::string& artista, const std::string& album) {
    const json resultados = buscar(artista + " " + album, "album");
    const json* mejor = nullptr;
    double mejor_puntaje = 0;
    for (const json& r : resultados) {
        if (txt(r, "artworkUrl100").empty()) continue;
        const double a = sim(artista, txt(r, "artistName"));
        // Rejected before the title is added, since a high title score could otherwise lift a
        // different artist over the minimum.
        if (a < MIN_ARTISTA) continue;
        double puntaje = a;
        if (!album.empty())
            puntaje += PESO_TITULO * sim(album, limpiar_titulo(txt(r, "collectionName")));
        if (!mejor || puntaje > mejor_puntaje) {
            mejor = &r;
            mejor_puntaje = puntaje;
        }
    }
    // The two cases have different scales: with an album the score also holds PESO_TITULO times
    // the title similarity, so each needs its own minimum.
    const double minimo = album.empty() ? MIN_ITUNES_SIN_ALBUM : MIN_ITUNES_CON_ALBUM;
    if (!mejor || mejor_puntaje < minimo) return std::nullopt;
    return registro(*mejor, "itunes");
}

std::optional<Meta> itunes_tema(const std::string& artista, const std::string& tema) {
    const json resultados = buscar(artista + " " + tema, "song");
    const json* mejor = nullptr;
    double mejor_puntaje = 0;
    for (const json& r : resultados) {
        // A song without a collection name is useless here, because the record describes the album
        // that holds the track.
        if (txt(r, "artworkUrl100").empty() || txt(r, "collectionName").empty()) continue;
        if (sim(artista, txt(r, "artistName")) < MIN_ARTISTA) continue;
        const double puntaje = puntaje_tema(artista, tema, txt(r, "artistName"),
                                            txt(r, "trackName"), txt(r, "collectionName"));
        // Strictly greater, so among equal scores the song iTunes listed first stays.
        if (!mejor || puntaje > mejor_puntaje) {
            mejor = &r;
            mejor_puntaje = puntaje;
        }
    }
    if (!mejor || mejor_puntaje < MIN_TEMA) return std::nullopt;
    return registro(*mejor, "itunes/tema");
}

}  // namespace fuentes
