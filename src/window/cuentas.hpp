// Accounts and first use without any widget: the Last.fm and Spotify sign-ins, the first-use loop
// and the support menu. The window supplies its boxes and its settings through `Dialogos` and
// `Cuenta`; tests script the answers. Everything here runs on the window's thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/config.hpp"

namespace app {

// What the Last.fm key dialog shows: its title, the explanation, the text of the link that opens
// the page where a key is made, and the field's initial text.
struct PedidoDeClave {
    std::string titulo, explicacion, enlace, inicial;
};

// The boxes the user answers. Every box is titled `titulo_app` except the input dialogs.
struct Dialogos {
    // An input dialog: title, prompt, initial text; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string&, const std::string&,
                                             const std::string&)>
        pedir_texto;
    std::function<void(const std::string&)> informar;
    std::function<void(const std::string&)> error;
    std::function<bool(const std::string&)> preguntar;  // yes / no
    // The Last.fm key dialog: it offers the page where a key is made and accepts only 32
    // hexadecimal characters; nothing when cancelled.
    std::function<std::optional<std::string>(const PedidoDeClave&)> pedir_clave;
};

// What a sign-in changes in the window.
struct Cuenta {
    std::function<Config()> actual;                  // the current settings
    std::function<void(const Config&)> guardar;      // save settings (raises when it cannot)
    std::function<void()> reconstruir;               // rebuild the window
    std::function<void(const std::string&)> estado;  // the status text, drawn at once
};

// Last.fm sign-in (`servicio_lastfm`). True when a user was accepted: then it is saved with
// `servicio` "lastfm", the previous account's files are cleaned up, the window rebuilt and the
// status says `usuario_cambiado`. When the key in force cannot work (missing, the placeholder) the
// user's own key is asked first; when Last.fm refuses the key (invalid or suspended) the box says
// so and the key is asked again. A key that was asked is saved with the user. A name Last.fm does
// not know and a Last.fm that cannot be asked each have their own box; nothing changes then.
bool entrar_lastfm(const std::string& idioma, const Dialogos& d, const Cuenta& c);

// The account menu's `clave_lastfm`: asks for a key, checks it with the current user (a key is
// good when Last.fm answers with the user or with "no such user") and saves it. True when saved.
bool cambiar_clave(const std::string& idioma, const Dialogos& d, const Cuenta& c);

// A key as the key dialog accepts it: 32 hexadecimal characters, not the placeholder; written in
// lower case. Nothing otherwise.
std::optional<std::string> clave_valida(const std::string& texto);

// The account menu's `servicio_sistema`: this computer's player as the source, with no account
// and no key. Saved with `servicio` "sistema" (the Last.fm and Spotify settings stay, so going
// back needs no new sign-in), the previous account's files cleaned up and the window rebuilt.
// False when it was the source already or could not be saved (the box says why).
bool usar_sistema(const Dialogos& d, const Cuenta& c);

// What the window gives the wait for the browser: a way to cancel it, and where to send the
// address when no browser could be opened (the user then opens it by hand).
struct ControlEntrada {
    std::function<bool()> cancelado;
    std::function<void(const std::string&)> sin_navegador;
};

// The Spotify side of a sign-in.
struct SpotifyEntrada {
    // The refresh token; raises `spotify::CANCELADA` when cancelled.
    std::function<std::string(const std::string& client_id, const ControlEntrada&)> entrar;
    std::function<std::string(const Config&)> quien_soy;      // the display name
    std::function<std::string(const std::string&)> proteger;  // the token as stored
};
SpotifyEntrada spotify_del_producto();

// Spotify sign-in (`servicio_spotify`) in three steps, so that the wait runs off the window's
// thread: the Client ID dialog; the connection (the browser, the token stored protected, never in
// the clear, the display name, "Spotify" when it cannot be had); then, back on the window's
// thread, saving, the clean-up, the rebuild and `spotify_ok`. A failure clears the status text,
// shows the message (a cancellation says `spotify_cancelado` in the status) and changes nothing.
std::optional<std::string> pedir_client_id(const std::string& idioma, const Dialogos& d,
                                           const Cuenta& c);
struct ConexionSpotify {
    Config cfg;         // the settings to save, when it worked
    std::string error;  // the failure's text (masked) otherwise
    bool cancelada = false;
};
ConexionSpotify conectar_spotify(const std::string& client_id, Config cfg, const SpotifyEntrada& s,
                                 const ControlEntrada& control);
void terminar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                      const ConexionSpotify& r);
// The three steps one after the other on the calling thread.
void entrar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                    const SpotifyEntrada& s);

// First use: with no Last.fm user, the welcome box, then the sign-in until a user is accepted or
// the user answers yes to `salir_sin_usuario` (then `salir` runs). Returns whether a user is set.
// A Last.fm user whose key cannot work is asked for a key of their own (cancelling changes
// nothing). With this computer's player as the source nothing is asked (true).
bool primer_uso(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                const std::function<void()>& salir);

// One entry of the support menu: the text shown and the value behind it.
struct EntradaDeApoyo {
    std::string texto;
    std::string valor;
};

// The entries of `donaciones` in the object's order: empty values and those holding "TU_USUARIO"
// left out, labels beginning with "ko-fi" (any case) followed by "   ·   " and `nota_kofi`.
// Empty when nothing remains (the menu then shows `sin_donaciones` disabled).
std::vector<EntradaDeApoyo> entradas_de_apoyo(const Config& cfg, const std::string& idioma);

// What choosing a support entry does: a value beginning with "http" opens the browser; any other
// is copied to the clipboard and shown with `copiado`.
enum class Apoyo { abrir, copiar };
Apoyo accion_de_apoyo(const std::string& valor);

}  // namespace app
