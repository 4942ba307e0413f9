/*
 * Turns the JSON data file into artists, albums and plays that refer to each other by vector
 * index. `cargar` fills artists and albums first, then `fechar` derives the plays of each album
 * from its count and span, and a last sort puts them newest first. Nothing is random: the plays
 * depend only on the file and on `ahora`. The remaining functions build identifiers from the ids
 * and compare free text.
 */
#include "mundo/mundo_datos.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/texto.hpp"

namespace mundo {

namespace {

imagen::Color color_de(const std::string& hex) {
    unsigned r = 0, g = 0, b = 0;
    // All three channels must parse, so "#fff" throws: it yields only "ff" and "f".
    if (std::sscanf(hex.c_str(), "#%02x%02x%02x", &r, &g, &b) != 3)
        throw std::runtime_error("color no valido en el mundo: " + hex);
    return imagen::rgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

// Plays of an album: denser toward the present (the k-th play lies span * u^2 back, u evenly
// spread), so every period from a week to the whole history has plays; at evening and night
// hours mostly, so the listening clock has a shape.
void fechar(Datos& d, std::size_t indice) {
    const Album& a = d.albumes[indice];
    const double span = a.dias * 86400.0;
    for (int k = 0; k < a.reproducciones; ++k) {
        const double u = (k + 0.5) / a.reproducciones;
        // With 10 plays over 365 days, k = 0 gives u = 0.05 and about 0.9 days back, k = 9 gives u
        // = 0.95 and about 329 days. The half hour per album index keeps albums from starting at
        // the same offset.
        const double atras = span * u * u + 1800.0 * static_cast<double>(indice + 1);
        const double dia = std::floor((d.inicio - atras) / 86400.0) * 86400.0;
        static constexpr int HORAS[] = {21, 22, 23, 20, 0, 19, 22, 1, 18, 21, 13, 9, 23, 8};
        // `k * 7` modulo 14 is 0 or 7, so an album alternates between two slots: album 0 gets 21
        // and 1.
        const int hora = HORAS[(k * 7 + static_cast<int>(indice)) % 14];
        double cuando = dia + hora * 3600.0 + ((k * 13) % 60) * 60.0;
        // Setting the hour can push a play past the present: at 15:00, a 21:00 slot today becomes
        // 21:00 yesterday.
        if (cuando > d.inicio - 600) cuando -= 86400.0;
        // Tracks are taken in turn; the modulo needs a non-empty `temas`, which `cargar` enforces.
        d.escuchas.push_back({cuando, indice, static_cast<std::size_t>(k) % a.temas.size()});
    }
}

}  // namespace

Datos cargar(const std::filesystem::path& archivo, double ahora) {
    std::ifstream f(archivo, std::ios::binary);
    if (!f) throw std::runtime_error("no pude leer el mundo: " + archivo.string());
    std::stringstream s;
    s << f.rdbuf();
    const json j = json::parse(s.str());

    Datos d;
    d.usuario = j.at("usuario").get<std::string>();
    d.inicio = ahora;
    d.registrado_dias = j.value("registrado_dias", 1000);
    d.paises = j.at("paises");
    for (const json& ja : j.at("artistas")) {
        Artista a;
        // Ids start at 1 and follow file order, so the entry sits at index id - 1, as `imagenes`
        // relies on.
        a.id = static_cast<int>(d.artistas.size()) + 1;
        a.nombre = ja.at("nombre").get<std::string>();
        a.tipo = ja.value("tipo", "Group");
        a.pais = ja.value("pais", "");
        a.wikidata = ja.value("wikidata", false);
        a.miembros_de = ja.value("miembros_de", std::vector<std::string>{});
        for (const json& t : ja.value("tags", json::array()))
            a.tags.emplace_back(t.at(0).get<std::string>(), t.at(1).get<int>());
        const auto cats =
            ja.value("catalogos", std::vector<std::string>{"itunes", "deezer", "musicbrainz"});
        a.catalogos = {cats.begin(), cats.end()};
        for (const json& jb : ja.at("albumes")) {
            Album b;
            b.id = static_cast<int>(d.albumes.size()) + 1;
            // The artist is pushed only after its albums, so the current size is the index it will
            // get.
            b.artista = d.artistas.size();
            b.titulo = jb.at("titulo").get<std::string>();
            b.fecha = jb.value("fecha", "");
            b.reproducciones = jb.value("reproducciones", 10);
            b.dias = jb.value("dias", 365);
            const auto colores =
                jb.value("colores", std::vector<std::string>{"#222244", "#ddaa55"});
            b.colores = {color_de(colores.at(0)), color_de(colores.at(1))};
            b.temas = jb.at("temas").get<std::vector<std::string>>();
            if (b.temas.empty()) throw std::runtime_error("album sin temas: " + b.titulo);
            a.albumes.push_back(d.albumes.size());
            d.albumes.push_back(std::move(b));
        }
        d.artistas.push_back(std::move(a));
    }
    for (std::size_t i = 0; i < d.albumes.size(); ++i) fechar(d, i);
    std::sort(d.escuchas.begin(), d.escuchas.end(),
              [](const Escucha& x, const Escucha& y) { return x.cuando > y.cuando; });
    return d;
}

std::string mbid_artista(const Artista& a) {
    char b[40];
    // The id is padded to 12 digits, completing the 36-character UUID shape; the a000 group keeps
    // artists apart from albums, which use b000.
    std::snprintf(b, sizeof b, "00000000-0000-4000-a000-%012d", a.id);
    return b;
}

std::string mbid_album(const Album& a) {
    char b[40];
    std::snprintf(b, sizeof b, "00000000-0000-4000-b000-%012d", a.id);
    return b;
}

std::string qid_artista(const Artista& a) {
    return "Q9000" + std::to_string(a.id);
}

std::string plano(const std::string& s) {
    return texto::sin_acentos(s);
}

// Tries the `plano` forms first, then the `texto::forma` ones; a `chico` that is empty in both
// matches nothing.
bool contiene(const std::string& grande, const std::string& chico) {
    const std::string g = plano(grande), c = plano(chico);
    if (!c.empty() && g.find(c) != std::string::npos) return true;
    // Punctuation may have been blanked by the asking side ("Dunes Echoes" for "Dunes & Echoes").
    const std::string fg = texto::forma(grande), fc = texto::forma(chico);
    return !fc.empty() && fg.find(fc) != std::string::npos;
}

}  // namespace mundo
