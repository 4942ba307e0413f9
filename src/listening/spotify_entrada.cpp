// Spotify sign-in: PKCE, the browser, the loopback listener and the token exchange.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <thread>

#include "desktop/navegador.hpp"
#include "listening/spotify.hpp"
#include "listening/spotify_escucha.hpp"
#include "listening/spotify_red.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace spotify {

namespace {

// RFC 4648 section 5 (URL-safe alphabet) without the "=" padding.
std::string base64_url(const unsigned char* datos, std::size_t largo) {
    std::string salida(4 * ((largo + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(salida.data()), datos,
                            static_cast<int>(largo));
    salida.resize(static_cast<std::size_t>(n));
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

std::string verificador() {
    unsigned char azar[64];
    if (RAND_bytes(azar, sizeof azar) != 1)
        throw std::runtime_error("No hay azar seguro para entrar con Spotify.");
    return base64_url(azar, sizeof azar);
}

std::string desafio(const std::string& verificador) {
    unsigned char resumen[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verificador.data()), verificador.size(), resumen);
    return base64_url(resumen, sizeof resumen);
}

std::string direccion_autorizacion(const std::string& client_id, const std::string& desafio,
                                   int puerto) {
    return servicios::base("spotify_cuentas") + "/authorize?" +
           http::codificar_formulario({{"client_id", client_id},
                                       {"response_type", "code"},
                                       {"redirect_uri", redireccion(puerto)},
                                       {"code_challenge_method", "S256"},
                                       {"code_challenge", desafio},
                                       {"scope", PERMISOS}});
}

std::string entrar(const std::string& client_id) {
    return entrar(client_id, OpcionesEntrada{});
}

std::string entrar(const std::string& client_id, const OpcionesEntrada& op) {
    const std::string v = verificador();
    std::optional<std::string> codigo;
    {
        // A port in use fails here, before the browser opens.
        Escucha escucha(op.puerto);
        auto abrir = op.abrir_navegador ? op.abrir_navegador : navegador::abrir;
        abrir(direccion_autorizacion(client_id, desafio(v), op.puerto));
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
