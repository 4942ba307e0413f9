// Spotify as the source of listening data: sign-in with the authorization-code flow and PKCE (a
// public client: the user's own Client ID, no secret), the browser's redirect received on a
// loopback listener, and the few operations of the data-source selection that Spotify answers.
// Nothing is kept on disk; the refresh token lives, protected, in the configuration.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config.hpp"
#include "listening/lastfm_datos.hpp"
#include "listening/sonando.hpp"

namespace spotify {

// The listening-data records shared with the Last.fm side.
using ItemBanda = lastfm_datos::ItemBanda;
using ItemEstilo = lastfm_datos::ItemEstilo;
using ItemDisco = lastfm_datos::ItemDisco;
using Avisar = lastfm_datos::Avisar;
using Sonando = datos::Sonando;

// Port of the loopback listener; Spotify's dashboard holds the same redirect address.
inline constexpr int PUERTO = 8888;
inline constexpr const char* PERMISOS = "user-top-read user-read-currently-playing";
// The most artists asked for at once.
inline constexpr int TOPE = 50;

// The rotation item types and periods this source can feed.
inline constexpr std::array<std::string_view, 3> TIPOS_QUE_HAY = {"bandas", "sopa_bandas",
                                                                  "sopa_generos"};
inline constexpr std::array<std::string_view, 3> PERIODOS_QUE_HAY = {"1month", "6month", "overall"};

// The loopback redirect address: "http://127.0.0.1:8888/callback".
std::string redireccion(int puerto = PUERTO);

// Spotify's time_range for a period code: "1month" short_term, "6month" medium_term, "overall"
// long_term, anything else medium_term.
std::string rango(std::string_view periodo);

// PKCE: 64 secure random bytes in URL-safe Base64 without padding (86 characters), and the
// URL-safe Base64 of its SHA-256 without padding (43 characters).
std::string verificador();
std::string desafio(const std::string& verificador);

// The `state` of one sign-in: 32 secure random bytes in URL-safe Base64 without padding (43
// characters). The listener takes only the redirect that carries it back.
std::string estado_nuevo();

// The authorization page: client_id, response_type, redirect_uri, code_challenge_method,
// code_challenge, scope, then state.
std::string direccion_autorizacion(const std::string& client_id, const std::string& desafio,
                                   const std::string& estado, int puerto = PUERTO);

// How the sign-in meets the outside world; the defaults are the product's.
struct OpcionesEntrada {
    // Opens the authorization page (the system's default browser).
    std::function<void(const std::string&)> abrir_navegador;
    std::chrono::milliseconds espera{std::chrono::seconds(180)};
    std::chrono::milliseconds intervalo{300};
    // Always PUERTO in the product; tests that run side by side listen elsewhere.
    int puerto = PUERTO;
    // Asked while waiting for the browser: true ends the wait at once with CANCELADA.
    std::function<bool()> cancelado;
};

// The text of the failure of a sign-in that the user cancelled.
inline constexpr const char* CANCELADA = "Se cancelo el inicio de sesion de Spotify.";

// Signs the user in and returns the refresh token. Blocks until the browser's redirect arrives
// or the wait is over. Raises with the fixed Spanish texts (shown to the user unchanged).
std::string entrar(const std::string& client_id);
std::string entrar(const std::string& client_id, const OpcionesEntrada& opciones);

// The account's display name, or its id when the name is empty.
std::string quien_soy(const Config& cfg);

// Artists with a photo, in Spotify's order; at most min(n, TOPE). `reproducciones` holds the
// artist's popularity.
std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n);

// Artist names as words, the first weighing most; at most min(n, TOPE).
std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n);

// Genres of the top 50 artists weighed by rank; at most n. `avisar` (optional) gets
// (1-based position, artist count, artist name) before each artist is counted.
std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar = {});

// Spotify has no top albums of a user: always empty, without any request.
std::vector<ItemDisco> top_discos(const Config& cfg, const std::string& periodo, int n);

// The playing track, or nothing when nothing plays or it is paused.
std::optional<Sonando> sonando(const Config& cfg);

// The process-wide access token, exposed for tests: forget it, or install one that expires at
// `vence` (seconds since the epoch).
void olvidar_acceso();
void fijar_acceso(const std::string& valor, double vence);

}  // namespace spotify
