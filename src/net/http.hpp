// HTTP client used by every part of the program that talks to a web service.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/version.hpp"

namespace http {

// Query parameters, form fields and headers keep the caller's order.
using Pares = std::vector<std::pair<std::string, std::string>>;

struct Respuesta {
    long estado = 0;        // HTTP status
    std::string url_final;  // address after redirects
    Pares cabeceras;        // response headers (names as received)
    std::string cuerpo;     // body bytes
    std::string motivo;     // reason phrase of the status line ("Not Found"); may be empty

    // First header of that name, compared case-insensitively; "" when absent.
    std::string cabecera(const std::string& nombre) const;
};

// A request that could not be made (connection refused, time-out, TLS failure...). Its text
// may hold the request address, keys included: mask it before logging or showing it.
class ErrorDeRed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by `exigir_ok` for a 4xx/5xx reply; the text reads like "404 Client Error: Not Found
// for url: <address>".
class ErrorHttp : public std::runtime_error {
  public:
    ErrorHttp(long codigo, const std::string& texto) : std::runtime_error(texto), estado(codigo) {}
    long estado;
};

// Ceilings on what a reply body may hold once decompressed: a larger body fails the request
// (ErrorDeRed) as soon as it passes the ceiling, however it was compressed.
inline constexpr std::size_t LIMITE_JSON = 8u << 20;     // service replies
inline constexpr std::size_t LIMITE_IMAGEN = 40u << 20;  // cover and photo downloads

struct Opciones {
    Pares cabeceras;       // extra request headers, e.g. {"User-Agent", ...}
    double tiempo_s = 20;  // whole-request time-out in seconds
    bool seguir_redirecciones = true;
    std::size_t limite_bytes = LIMITE_JSON;
};

// The calling thread's work ran out of time (see `Plazo`). Raised by every request started
// after the deadline; a request running at the deadline is cut there.
class PlazoVencido : public ErrorDeRed {
  public:
    PlazoVencido() : ErrorDeRed("se acabo el tiempo de la pasada") {}
};

// A deadline for all requests of the calling thread while it lives: each request's time-out
// is cut to what remains, and once it has passed every request raises PlazoVencido. Nested
// deadlines keep the earlier one.
class Plazo {
  public:
    explicit Plazo(double segundos);
    ~Plazo();
    Plazo(const Plazo&) = delete;
    Plazo& operator=(const Plazo&) = delete;

  private:
    double anterior_;
};

// True when the calling thread has a deadline and it has passed.
bool plazo_vencido();

// Seconds left before the calling thread's deadline (0 once it has passed); nothing without one.
std::optional<double> plazo_restante();

// GET base + "?" + encoded query. Never raises for an HTTP status; raises ErrorDeRed when no
// reply arrived.
Respuesta get(const std::string& url, const Pares& consulta = {}, const Opciones& op = {});

// POST with an application/x-www-form-urlencoded body.
Respuesta post_form(const std::string& url, const Pares& formulario, const Opciones& op = {});

// HEAD, following redirects; `url_final` is the address that answered.
Respuesta head(const std::string& url, const Opciones& op = {});

// Closes the kept-alive connections of the handles no request is using (the next request opens
// a new one), e.g. before a local server goes away so that it need not wait for them to time out.
void cerrar_conexiones();

// Raises ErrorHttp when the status is 400 or above.
void exigir_ok(const Respuesta& r);

// Percent-encoding of one query component (space as "+", like form encoding).
std::string codificar(const std::string& s);
// "k1=v1&k2=v2" in the given order, each side encoded with `codificar`.
std::string codificar_formulario(const Pares& pares);

// The product User-Agent: "Fondalia/<version> ( <web address> )".
const std::string& agente_producto();
// The User-Agent for cover and photo downloads.
inline const std::string AGENTE_DESCARGAS =
    std::string("Mozilla/5.0 (Windows NT 10.0; Win64; x64) Fondalia/") + version::VERSION;

}  // namespace http
