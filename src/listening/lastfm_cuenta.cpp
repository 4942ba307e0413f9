/*
 * Asks Last.fm about one account and sorts the outcome into the values of Cuenta. A request that
 * throws ends the check at once. Otherwise the body is parsed before the status counts, since an
 * error code inside the JSON says more than the status; the status decides only when the object
 * carries no error. No state is kept between calls, and text taken from exceptions or replies
 * passes through sin_secretos before it is returned.
 */
#include "listening/lastfm_cuenta.hpp"

#include <exception>
#include <nlohmann/json.hpp>

#include "foundation/json_archivo.hpp"
#include "foundation/registro.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace lastfm_datos {

namespace {

// An error member as text: Last.fm sends a number, some proxies a string.
std::string codigo_de(const nlohmann::json& e) {
    if (e.is_number_integer()) return std::to_string(e.get<long long>());
    // dump() would keep the quotes, and the code would then match none of those compared below.
    if (e.is_string()) return e.get<std::string>();
    return e.dump();
}

}  // namespace

Comprobacion comprobar_cuenta(const std::string& usuario, const std::string& api_key) {
    http::Respuesta r;
    try {
        http::Opciones op;
        op.tiempo_s = 20;
        r = http::get(servicios::base("lastfm") + "/2.0/",
                      {{"method", "user.getinfo"},
                       {"user", usuario},
                       {"api_key", api_key},
                       {"format", "json"}},
                      op);
    } catch (const std::exception& e) {
        // The key travels in the query, so the text of a network failure may repeat it.
        return {Cuenta::inalcanzable, registro::sin_secretos(e.what())};
    }
    const auto leido = json_archivo::analizar<nlohmann::json>(r.cuerpo);
    if (!leido || !leido->is_object()) {
        // A proxy's or a load balancer's page: Last.fm itself did not answer.
        return {Cuenta::inalcanzable, "HTTP " + std::to_string(r.estado)};
    }
    const auto error = leido->find("error");
    if (error == leido->end()) {
        // An object without an error proves the account only with a 2xx status.
        if (r.estado >= 200 && r.estado <= 299) return {Cuenta::existe, {}};
        return {Cuenta::inalcanzable, "HTTP " + std::to_string(r.estado)};
    }
    const std::string codigo = codigo_de(*error);
    if (codigo == "6") return {Cuenta::no_existe, {}};
    if (codigo == "10" || codigo == "26") return {Cuenta::clave_rechazada, {}};
    std::string mensaje;
    if (const auto m = leido->find("message"); m != leido->end() && m->is_string())
        mensaje = m->get<std::string>();
    return {Cuenta::inalcanzable,
            registro::sin_secretos("Last.fm " + codigo + (mensaje.empty() ? "" : ": " + mensaje))};
}

}  // namespace lastfm_datos
