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

// The boxes the user answers. Every box is titled `titulo_app` except the input dialogs.
struct Dialogos {
    // An input dialog: title, prompt, initial text; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string&, const std::string&,
                                             const std::string&)>
        pedir_texto;
    std::function<void(const std::string&)> informar;
    std::function<void(const std::string&)> error;
    std::function<bool(const std::string&)> preguntar;  // yes / no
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
// status says `usuario_cambiado`. Errors go to a box; nothing changes.
bool entrar_lastfm(const std::string& idioma, const Dialogos& d, const Cuenta& c);

// The Spotify side of a sign-in.
struct SpotifyEntrada {
    std::function<std::string(const std::string& client_id)> entrar;  // the refresh token
    std::function<std::string(const Config&)> quien_soy;              // the display name
    std::function<std::string(const std::string&)> proteger;          // the token as stored
};
SpotifyEntrada spotify_del_producto();

// Spotify sign-in (`servicio_spotify`): asks the Client ID, shows `spotify_esperando` during the
// wait, stores the token protected (never in the clear: a token that cannot be protected is an
// error), the display name ("Spotify" when it cannot be had), then cleans up, rebuilds and says
// `spotify_ok`. A failure clears the status text, shows the message and changes nothing.
void entrar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                    const SpotifyEntrada& s);

// First use: with no Last.fm user, the welcome box, then the sign-in until a user is accepted or
// the user answers yes to `salir_sin_usuario` (then `salir` runs). Returns whether a user is set.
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
