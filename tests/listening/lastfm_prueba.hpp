// Shared set-up of the Last.fm tests: a data folder, a fake service standing in for every web
// service, and a configuration record with a user and a key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/config.hpp"
#include "foundation/rutas.hpp"
#include "listening/lastfm_interno.hpp"
#include "metadata/fuentes.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"

namespace prueba {

using lastfm_datos::Json;

class ConLastfm : public ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        falso.apuntar_servicios();
    }

    ServicioFalso falso;
    Config cfg = Config{{"usuario", "ana"}, {"api_key", "0123456789abcdef0123456789abcdef"}};

    // Serves a Last.fm method's reply body.
    void lastfm(const std::string& metodo, const std::string& cuerpo, http::Pares mas = {}) {
        mas.insert(mas.begin(), {"method", metodo});
        falso.responder("/2.0/", 200, cuerpo, mas);
    }
    size_t pedidos(const std::string& metodo) const {
        return falso.cuantas("/2.0/", {{"method", metodo}});
    }
    Json tops() const { return lastfm_datos::_leer(rutas::de_datos("tops_lastfm.json")).objeto(); }
    Json archivo(const char* nombre) const {
        return lastfm_datos::_leer(rutas::de_datos(nombre)).objeto();
    }

    // A resolver result (or a definite miss) already cached, so the photo cascade's last
    // resort answers without the catalogues.
    void resuelto(const std::string& artista, const std::string& arte) {
        Json d = lastfm_datos::_leer(rutas::de_datos("resueltos.json")).objeto();
        if (arte.empty())
            d[fuentes::clave_album(artista, "")] = nullptr;
        else
            d[fuentes::clave_album(artista, "")] =
                Json{{"artista", artista}, {"album", "X"},       {"anio", "2001"},
                     {"arte", arte},       {"fuente", "itunes"}, {"artista_pedido", artista},
                     {"paises", ""}};
        lastfm_datos::_escribir(rutas::de_datos("resueltos.json"), d);
    }
};

// A Deezer artist of a search reply.
inline Json deezer_artista(long long id, const std::string& nombre, long long fans,
                           const std::string& foto) {
    return Json{{"id", id},
                {"name", nombre},
                {"nb_fan", fans},
                {"picture_big", foto + "/500.jpg"},
                {"picture_xl", foto + "/1000.jpg"}};
}

// A Last.fm top-artists reply: (name, playcount) rows.
inline std::string top_artistas(const std::vector<std::pair<std::string, std::string>>& filas) {
    Json a = Json::array();
    for (const auto& [n, p] : filas) a.push_back(Json{{"name", n}, {"playcount", p}});
    return Json{{"topartists", {{"artist", a}}}}.dump();
}

}  // namespace prueba
