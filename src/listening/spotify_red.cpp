/*
 * Sends token forms and Web API reads, checking the status before parsing the body, so that a
 * refused request is reported by its status and not as bad JSON.
 */
#include "listening/spotify_red.hpp"

#include <stdexcept>

#include "foundation/json_archivo.hpp"
#include "net/servicios.hpp"

namespace spotify::red {

namespace {

// 4xx and 5xx raise with the client's usual text; any other status outside 2xx as well.
void exigir_2xx(const http::Respuesta& r) {
    http::exigir_ok(r);
    if (r.estado < 200 || r.estado >= 300)
        throw http::ErrorHttp(r.estado, std::to_string(r.estado) +
                                            " respuesta inesperada de Spotify para " + r.url_final);
}

// A body that cannot be parsed becomes null, which then fails the same object test as an array or
// a bare number.
nlohmann::json objeto(const http::Respuesta& r) {
    auto j = json_archivo::analizar<nlohmann::json>(r.cuerpo).value_or(nlohmann::json());
    if (!j.is_object()) throw std::runtime_error("Spotify respondio algo que no es JSON.");
    return j;
}

}  // namespace

nlohmann::json pedir_token(const http::Pares& formulario) {
    http::Opciones op;
    op.tiempo_s = TIEMPO_S;
    auto r = http::post_form(servicios::base("spotify_cuentas") + "/api/token", formulario, op);
    exigir_2xx(r);
    return objeto(r);
}

nlohmann::json pedir_api(const std::string& ruta, const http::Pares& consulta,
                         const std::string& acceso) {
    http::Opciones op;
    op.tiempo_s = TIEMPO_S;
    op.cabeceras = {{"Authorization", "Bearer " + acceso}};
    auto r = http::get(servicios::base("spotify_api") + "/v1" + ruta, consulta, op);
    // This has to come before objeto: 204 passes the 2xx check, but its empty body would be raised
    // as not JSON.
    if (r.estado == 204) return nlohmann::json::object();
    exigir_2xx(r);
    return objeto(r);
}

}  // namespace spotify::red
