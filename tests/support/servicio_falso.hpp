// A fake web service on 127.0.0.1 for tests: no test ever reaches the real services.
//
// Use:
//   class MiPrueba : public prueba::ConDatos {};           // a data folder of its own
//   TEST_F(MiPrueba, algo) {
//       prueba::ServicioFalso falso;                       // free port, background thread
//       falso.apuntar_servicios();                         // servicios.json -> this server
//       falso.fixture("/2.0/", "lastfm/user.gettopalbums.json",
//                     {{"method", "user.gettopalbums"}});  // served when the query matches
//       falso.responder("/search/artist", 500, "oops");    // a status and a body
//       falso.en("/2.0/", [](const prueba::Peticion& p) { // any handler
//           return prueba::Contestacion{200, "{}"};
//       }, {{"method", "artist.gettoptags"}});
//       ... code under test ...
//       EXPECT_EQ(falso.cuantas("/2.0/", {{"method", "user.gettopalbums"}}), 1u);
//       EXPECT_EQ(falso.peticiones()[0].param("limit"), "7");
//   }
//
// Routes match on method, exact path and every listed query parameter; the route added last
// wins, so a test can override an earlier one. A request that matches nothing gets 404.
// Fixture files are named relative to tests/fixtures. Every request is recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/http.hpp"

namespace prueba {

struct Peticion {
    std::string metodo;     // "GET", "POST", "HEAD"
    std::string ruta;       // path without the query
    http::Pares consulta;   // decoded query parameters, in the order sent
    http::Pares cabeceras;  // request headers
    std::string cuerpo;     // body (a POST form, undecoded)

    // The first query parameter of that name ("" when absent).
    std::string param(const std::string& nombre) const;
    bool tiene(const std::string& nombre) const;
    // A request header, name compared case-insensitively ("" when absent).
    std::string cabecera(const std::string& nombre) const;
    // Decoded fields of a form body, in order.
    http::Pares formulario() const;
};

struct Contestacion {
    Contestacion() = default;
    Contestacion(int codigo, std::string texto, std::string tipo_mime = "application/json",
                 http::Pares extra = {})
        : estado(codigo),
          cuerpo(std::move(texto)),
          tipo(std::move(tipo_mime)),
          cabeceras(std::move(extra)) {}

    int estado = 200;
    std::string cuerpo;
    std::string tipo = "application/json";
    http::Pares cabeceras;  // e.g. {"Location", "..."} for a redirect
};

using Manejador = std::function<Contestacion(const Peticion&)>;

// Contents of a file under tests/fixtures (raises when missing, so a typo fails loudly).
std::string fixture(const std::string& nombre);

class ServicioFalso {
  public:
    ServicioFalso();
    ~ServicioFalso();
    ServicioFalso(const ServicioFalso&) = delete;
    ServicioFalso& operator=(const ServicioFalso&) = delete;

    int puerto() const;
    // "http://127.0.0.1:<port>"
    std::string base() const;

    // Routes. `condiciones` are query parameters that must all be present with those values.
    void en(const std::string& ruta, Manejador m, http::Pares condiciones = {},
            const std::string& metodo = "GET");
    void fixture(const std::string& ruta, const std::string& archivo, http::Pares condiciones = {},
                 int estado = 200);
    void responder(const std::string& ruta, int estado, const std::string& cuerpo,
                   http::Pares condiciones = {}, const std::string& metodo = "GET");

    // Recorded requests, oldest first.
    std::vector<Peticion> peticiones() const;
    // Requests to that path (any path when empty) whose query holds `condiciones`.
    size_t cuantas(const std::string& ruta = "", const http::Pares& condiciones = {}) const;
    void olvidar();

    // Writes servicios.json in the current data folder pointing every service (or only the
    // listed ones) at this server, and makes servicios::base read it again.
    void apuntar_servicios(const std::vector<std::string>& claves = {}) const;

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

}  // namespace prueba
