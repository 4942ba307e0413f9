// The two kinds of request made to Spotify: the token endpoint and the Web API. Neither sends a
// User-Agent of our own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "net/http.hpp"

namespace spotify::red {

// Seconds allowed for any Spotify request.
inline constexpr double TIEMPO_S = 30;

// POST of a form to the authorization server's /api/token. Raises for a status outside 2xx or
// a body that is not a JSON object; returns the object.
nlohmann::json pedir_token(const http::Pares& formulario);

// GET of the Web API path (under /v1) with its query and the bearer token. Status 204 gives an
// empty object; another status outside 2xx, or a body that is not a JSON object, raises.
nlohmann::json pedir_api(const std::string& ruta, const http::Pares& consulta,
                         const std::string& acceso);

}  // namespace spotify::red
