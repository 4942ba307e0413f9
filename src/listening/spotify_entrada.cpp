// Spotify sign-in: PKCE, the browser, the loopback listener and the token exchange.
#include <stdexcept>
#include <thread>

#include "desktop/navegador.hpp"
#include "foundation/resumenes.hpp"
#include "listening/spotify.hpp"
#include "listening/spotify_escucha.hpp"
#include "listening/spotify_escucha_plataforma.hpp"
#include "listening/spotify_red.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace spotify {

namespace {

// RFC 4648 section 5 (URL-safe alphabet) without the "=" padding.
std::string base64_url(const unsigned char* datos, std::size_t largo) {
    std::string salida = resumenes::base64(datos, largo);
    while (!salida.empty() && salida.back() == '=') salida.pop_back();
    for (char& c : salida) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return salida;
}

}  // namespace

std::string redireccion(int puerto) {
    return "http://127.0.0.1:" + std::to_string(puerto) + "/callback";
}

namespace {

// `n` bytes of the system's secure random source in URL-safe Base64 without padding.
std::string azar_url(std::size_t n) {
    unsigned char azar[64];
    try {
        if (n > sizeof azar) throw std::runtime_error("");
        resumenes::azar_seguro(azar, n);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("No hay azar seguro para entrar con Spotify.");
    }
    return base64_url(azar, n);
}

}  // namespace

std::string verificador() {
    return azar_url(64);
}

std::string estado_nuevo() {
    return azar_url(32);
}

std::string desafio(const std::string& verificador) {
    const auto resumen = resumenes::sha256(verificador);
    return base64_url(resumen.data(), resumen.size());
}

std::string direccion_autorizacion(const std::string& client_id, const std::string& desafio,
                                   const std::string& estado, int puerto) {
    return servicios::base("spotify_cuentas") + "/authorize?" +
           http::codificar_formulario({{"client_id", client_id},
                                       {"response_type", "code"},
                                       {"redirect_uri", redireccion(puerto)},
                                       {"code_challenge_method", "S256"},
                                       {"code_challenge", desafio},
                                       {"scope", PERMISOS},
                                       {"state", estado}});
}

std::string entrar(const std::string& client_id) {
    return entrar(client_id, OpcionesEntrada{});
}

std::string entrar(const std::string& client_id, const OpcionesEntrada& op) {
    // The code, and then the tokens, are in the clear in this process from here on.
    toma::sin_volcados_de_memoria();
    const std::string v = verificador();
    // Only the redirect that carries this back counts: a code that another local program slips
    // into the listener is not taken for the user's.
    const std::string estado = estado_nuevo();
    std::optional<std::string> codigo;
    {
        // A port in use fails here, before the browser opens.
        Escucha escucha(op.puerto, estado);
        auto abrir = op.abrir_navegador ? op.abrir_navegador : navegador::abrir;
        abrir(direccion_autorizacion(client_id, desafio(v), estado, op.puerto));
        auto hasta = std::chrono::steady_clock::now() + op.espera;
        bool cancelada = false;
        while (!(codigo = escucha.codigo()) && std::chrono::steady_clock::now() < hasta) {
            if (op.cancelado && op.cancelado()) {
                cancelada = true;
                break;
            }
            std::this_thread::sleep_for(op.intervalo);
        }
        escucha.parar();
        if (cancelada) throw std::runtime_error(CANCELADA);
    }
    if (!codigo) throw std::runtime_error("No llego el permiso de Spotify (se agoto la espera).");

    auto respuesta = red::pedir_token({{"grant_type", "authorization_code"},
                                       {"code", *codigo},
                                       {"redirect_uri", redireccion(op.puerto)},
                                       {"client_id", client_id},
                                       {"code_verifier", v}});
    auto refresh = respuesta.find("refresh_token");
    if (refresh == respuesta.end() || !refresh->is_string() ||
        refresh->get_ref<const std::string&>().empty())
        throw std::runtime_error("Spotify no devolvio el permiso permanente.");
    // The access token of this reply is not kept: the first operation renews one.
    return refresh->get<std::string>();
}

}  // namespace spotify
