// Deezer public API: artist search then the artist's albums, and track search. Covers come at
// 1000x1000 (cover_xl).
#include <algorithm>
#include <vector>

#include "metadata/campos.hpp"
#include "metadata/catalogos.hpp"
#include "net/servicios.hpp"

namespace fuentes {

namespace {

using campos::json;
using campos::sub;
using campos::txt;

// The reply's `data` list (empty when the reply holds none); raises CatalogoCaido, also for the
// error object that Deezer sends with status 200 (quota exceeded, "no data").
json datos(const std::string& ruta, const http::Pares& consulta) {
    return campos::lista(pedir_catalogo(servicios::base("deezer") + ruta, consulta, 20), "data");
}

std::string fecha_o_9999(const json& o, const char* k) {
    const std::string f = txt(o, k);
    return f.empty() ? "9999" : f;
}

}  // namespace

// Settles on one artist first and then looks only at that artist's albums, so a good title under
// another artist cannot win. A miss returns nothing, while a failed request leaves as
// CatalogoCaido, which lets `cascada` tell "not found" from "could not ask" before it stores a
// miss.
std::optional<Meta> deezer_album(const std::string& artista, const std::string& album) {
    const json artistas = datos("/search/artist", {{"q", artista}, {"limit", "5"}});
    const json* elegido = nullptr;
    double mejor = 0;
    for (const json& a : artistas) {
        const double s = sim(artista, txt(a, "name"));
        // The first artist is taken whatever its score; after that only a strictly better one
        // replaces it, so ties stay with the earlier result.
        if (!elegido || s > mejor) {
            elegido = &a;
            mejor = s;
        }
    }
    if (!elegido || mejor < MIN_ARTISTA) return std::nullopt;
    const std::string id = campos::ident(sub(*elegido, "id"));
    if (id.empty()) return std::nullopt;

    // `albumes`, `cands` and `tomado` point into this list, so it must stay alive and unchanged
    // until the record is built.
    const json lista = datos("/artist/" + http::codificar(id) + "/albums", {{"limit", "200"}});
    std::vector<const json*> albumes;
    for (const json& d : lista)
        if (!txt(d, "cover_xl").empty()) albumes.push_back(&d);
    if (albumes.empty()) return std::nullopt;

    // Without an album name, the first album with a cover is the answer, in the order Deezer sent
    // them.
    const json* tomado = albumes.front();
    if (!album.empty()) {
        struct Cand {
            double s;
            std::string fecha;
            const json* d;
        };
        std::vector<Cand> cands;
        for (const json* d : albumes) {
            const double s = sim(album, limpiar_titulo(txt(*d, "title")));
            if (s >= MIN_DEEZER_ALBUM) cands.push_back({s, fecha_o_9999(*d, "release_date"), d});
        }
        if (cands.empty()) return std::nullopt;
        // Best title first, and the earliest release among equals: with scores 0.9 (2001), 0.9
        // (1999) and 0.8 (1990), the 1999 album wins. A reissue whose cleaned title scores the
        // same thus loses to the older release.
        std::stable_sort(cands.begin(), cands.end(), [](const Cand& x, const Cand& y) {
            if (x.s != y.s) return x.s > y.s;
            return x.fecha < y.fecha;
        });
        tomado = cands.front().d;
    }
    // The two blank members at the end, the requested artist and the countries, are filled by
    // `cascada` before the record is stored.
    return Meta{txt(*elegido, "name"),
                limpiar_titulo(txt(*tomado, "title")),
                anio_de(txt(*tomado, "release_date")),
                txt(*tomado, "cover_xl"),
                "deezer",
                "",
                std::nullopt};
}

std::optional<Meta> deezer_tema(const std::string& artista, const std::string& tema) {
    // Deezer's advanced search syntax; the names go in as they are.
    const std::string q = "artist:\"" + artista + "\" track:\"" + tema + "\"";
    const json* mejor = nullptr;
    double mejor_puntaje = 0;
    // `mejor` points into this reply, which therefore has to outlive the loop.
    const json entradas = datos("/search", {{"q", q}, {"limit", "25"}});
    for (const json& e : entradas) {
        const json& alb = sub(e, "album");
        if (txt(alb, "cover_xl").empty()) continue;
        const std::string nombre = txt(sub(e, "artist"), "name");
        // The artist is checked apart from the combined score, so that a perfect track title
        // cannot make up for the wrong performer.
        if (sim(artista, nombre) < MIN_ARTISTA) continue;
        const double puntaje =
            puntaje_tema(artista, tema, nombre, txt(e, "title"), txt(alb, "title"));
        if (!mejor || puntaje > mejor_puntaje) {
            mejor = &e;
            mejor_puntaje = puntaje;
        }
    }
    if (!mejor || mejor_puntaje < MIN_TEMA) return std::nullopt;
    const json& alb = sub(*mejor, "album");
    return Meta{txt(sub(*mejor, "artist"), "name"),
                limpiar_titulo(txt(alb, "title")),
                anio_de(txt(alb, "release_date")),
                txt(alb, "cover_xl"),
                "deezer/tema",
                "",
                std::nullopt};
}

}  // namespace fuentes
