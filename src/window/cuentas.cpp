/*
 * Leads the user through choosing an account or key and stores the result in the settings. Prompts
 * and messages go through Dialogos, while Cuenta supplies the current settings, saving, rebuilding
 * and the status text. A change of account is prepared on a copy and handed to cambiar_de_cuenta
 * only once the checks have passed, so cancelling earlier leaves the settings alone. Spotify is
 * split into asking for the id, connecting and finishing, and the slow middle step uses no
 * dialogs.
 */
#include "window/cuentas.hpp"

#include <exception>
#include <stdexcept>

#include "desktop/navegador.hpp"
#include "desktop/proteccion.hpp"
#include "foundation/claves.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "foundation/texto.hpp"
#include "listening/lastfm_cuenta.hpp"
#include "listening/spotify.hpp"
#include "window/limpieza.hpp"

namespace app {

namespace {

// A missing or non-text setting reads as empty, so callers need only one test.
std::string texto_de(const Config& cfg, const char* clave) {
    const auto it = cfg.find(clave);
    return it != cfg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Saves `cfg`, cleans up after the previous account and rebuilds; false (with the failure in a
// box) when the settings could not be saved, and then nothing else happens.
bool cambiar_de_cuenta(const Config& cfg, const Dialogos& d, const Cuenta& c) {
    try {
        c.guardar(cfg);
    } catch (const std::exception& e) {
        d.error(registro::sin_secretos(e.what()));
        return false;
    }
    // The old account's data goes only once the new settings are stored, and the rebuild comes
    // last so that it starts after the clean-up.
    limpiar_de_la_cuenta_anterior();
    c.reconstruir();
    return true;
}

// The user's own key from the key dialog; nothing when cancelled. The dialog only lets a valid
// key through, but a scripted one might not: that counts as cancelled.
std::optional<std::string> pedir_clave(const std::string& idioma, const Dialogos& d,
                                       const std::string& inicial) {
    if (!d.pedir_clave) return std::nullopt;
    const auto r =
        d.pedir_clave({idiomas::t(idioma, "clave_lastfm"), idiomas::t(idioma, "pedir_clave"),
                       idiomas::t(idioma, "crear_clave"), inicial});
    return r ? clave_valida(*r) : std::nullopt;
}

void decir_inalcanzable(const std::string& idioma, const Dialogos& d,
                        const lastfm_datos::Comprobacion& r) {
    d.error(idiomas::t(idioma, "lastfm_inalcanzable", registro::sin_secretos(r.detalle)));
}

}  // namespace

// Trims the text, lowers its hexadecimal capitals and then tests it, so a pasted " 0AF" is judged
// as "0af". Other capitals are left as they are for the test to judge.
std::optional<std::string> clave_valida(const std::string& texto) {
    std::string clave = texto::sin_blancos_extremos(texto);
    for (char& ch : clave)
        if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
    if (!claves::lastfm_usable(clave)) return std::nullopt;
    return clave;
}

// Asks for a key if the stored one is unusable, then for the user name, and checks the two
// together. True only when the new account has been saved.
bool entrar_lastfm(const std::string& idioma, const Dialogos& d, const Cuenta& c) {
    using lastfm_datos::Cuenta;
    std::string clave = texto_de(c.actual(), "api_key");
    bool clave_nueva = false;
    if (!claves::lastfm_usable(clave)) {
        const auto propia = pedir_clave(idioma, d, "");
        if (!propia) return false;
        clave = *propia;
        clave_nueva = true;
    }
    const auto respuesta =
        d.pedir_texto(idiomas::t(idioma, "servicio_lastfm"), idiomas::t(idioma, "pedir_usuario"),
                      texto_de(c.actual(), "usuario"));
    if (!respuesta) return false;
    const std::string nombre = texto::sin_blancos_extremos(*respuesta);
    if (nombre.empty()) return false;
    while (true) {
        // Only a rejected key leads to another round; an unknown name or an unreachable service
        // ends the sign-in.
        const auto r = lastfm_datos::comprobar_cuenta(nombre, clave);
        if (r.que == Cuenta::existe) break;
        if (r.que == Cuenta::no_existe) {
            d.error(idiomas::t(idioma, "usuario_no_existe", nombre));
            return false;
        }
        if (r.que == Cuenta::inalcanzable) {
            decir_inalcanzable(idioma, d, r);
            return false;
        }
        // The key is at fault, not the name: the user's own key, then the same name again.
        d.error(idiomas::t(idioma, "clave_rechazada"));
        // A rejected key that the user typed is offered again for correction; one that came from
        // the settings is not, and the box starts empty.
        const auto propia = pedir_clave(idioma, d, clave_nueva ? clave : "");
        if (!propia) return false;
        clave = *propia;
        clave_nueva = true;
    }
    Config cfg = c.actual();
    cfg["usuario"] = nombre;
    cfg["servicio"] = "lastfm";
    // Written only when the user typed a key, so otherwise the stored one stays untouched.
    if (clave_nueva) cfg["api_key"] = clave;
    if (!cambiar_de_cuenta(cfg, d, c)) return false;
    c.estado(idiomas::t(idioma, "usuario_cambiado", nombre));
    return true;
}

// Also returns false when this service is already in use, and then nothing is saved or rebuilt.
bool usar_sistema(const Dialogos& d, const Cuenta& c) {
    Config cfg = c.actual();
    if (texto_de(cfg, "servicio") == "sistema") return false;
    cfg["servicio"] = "sistema";
    return cambiar_de_cuenta(cfg, d, c);
}

// Replaces only the key. The account stays the same, so it saves directly, without the clean-up
// and rebuild of cambiar_de_cuenta.
bool cambiar_clave(const std::string& idioma, const Dialogos& d, const Cuenta& c) {
    using lastfm_datos::Cuenta;
    const std::string actual = texto_de(c.actual(), "api_key");
    const std::string usuario = texto_de(c.actual(), "usuario");
    // The box starts with the stored key only if it is usable and differs from claves::LASTFM;
    // otherwise it starts empty.
    std::string inicial = claves::lastfm_usable(actual) && actual != claves::LASTFM ? actual : "";
    while (true) {
        const auto clave = pedir_clave(idioma, d, inicial);
        if (!clave) return false;
        // Without a user name there is nothing to check the key against, so its form alone
        // decides.
        if (!usuario.empty()) {
            // A reply that the user does not exist still lets the key be saved, because it was not
            // the key that was refused.
            const auto r = lastfm_datos::comprobar_cuenta(usuario, *clave);
            if (r.que == Cuenta::inalcanzable) {
                decir_inalcanzable(idioma, d, r);
                return false;
            }
            if (r.que == Cuenta::clave_rechazada) {
                d.error(idiomas::t(idioma, "clave_rechazada"));
                // The next round shows the refused key, so a typing slip can be corrected in
                // place.
                inicial = *clave;
                continue;
            }
        }
        Config cfg = c.actual();
        cfg["api_key"] = *clave;
        try {
            c.guardar(cfg);
        } catch (const std::exception& e) {
            d.error(registro::sin_secretos(e.what()));
            return false;
        }
        c.estado(idiomas::t(idioma, "clave_guardada"));
        return true;
    }
}

SpotifyEntrada spotify_del_producto() {
    const auto entrar = [](const std::string& id, const ControlEntrada& control) {
        spotify::OpcionesEntrada op;
        op.cancelado = control.cancelado;
        // When the browser cannot be opened, the address goes to sin_navegador if there is one;
        // without it the failure passes on to spotify::entrar.
        op.abrir_navegador = [sin = control.sin_navegador](const std::string& direccion) {
            try {
                navegador::abrir(direccion);
            } catch (const std::exception&) {
                // No browser: the wait goes on while the user opens the address by hand.
                if (!sin) throw;
                sin(direccion);
            }
        };
        return spotify::entrar(id, op);
    };
    return {entrar, [](const Config& cfg) { return spotify::quien_soy(cfg); },
            [](const std::string& token) { return proteccion::proteger(token); }};
}

// Offers the saved id as the starting text. Cancelling and entering only blanks both give nothing.
std::optional<std::string> pedir_client_id(const std::string& idioma, const Dialogos& d,
                                           const Cuenta& c) {
    const auto respuesta =
        d.pedir_texto(idiomas::t(idioma, "servicio_spotify"), idiomas::t(idioma, "pedir_client_id"),
                      texto_de(c.actual(), "spotify_client_id"));
    if (!respuesta) return std::nullopt;
    const std::string client_id = texto::sin_blancos_extremos(*respuesta);
    if (client_id.empty()) return std::nullopt;
    return client_id;
}

// Works on its own copy of the settings and shows nothing, so it can run away from the window's
// thread. The result holds either the completed settings or an error text, with a mark if the user
// cancelled.
ConexionSpotify conectar_spotify(const std::string& client_id, Config cfg, const SpotifyEntrada& s,
                                 const ControlEntrada& control) {
    ConexionSpotify r;
    try {
        const std::string token = s.entrar(client_id, control);
        cfg["servicio"] = "spotify";
        cfg["spotify_client_id"] = client_id;
        // A token that cannot be protected is not written in the clear: the sign-in fails.
        cfg["spotify_refresh"] = s.proteger(token);
    } catch (const std::exception& e) {
        // A cancelled sign-in is recognised by its exact message, so the comparison uses the raw
        // text and not the filtered one.
        r.cancelada = std::string(e.what()) == spotify::CANCELADA;
        r.error = registro::sin_secretos(e.what());
        return r;
    }
    std::string nombre;
    try {
        // Uses the settings that already carry the new token. Failing to get the name does not
        // undo the sign-in; "Spotify" is stored instead.
        nombre = s.quien_soy(cfg);
    } catch (const std::exception&) {
    }
    cfg["spotify_nombre"] = nombre.empty() ? std::string("Spotify") : nombre;
    r.cfg = std::move(cfg);
    return r;
}

void terminar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                      const ConexionSpotify& r) {
    // Tested before the error text, because a cancelled sign-in fills that in too and would
    // otherwise open an error box.
    if (r.cancelada) {
        c.estado(idiomas::t(idioma, "spotify_cancelado"));
        return;
    }
    if (!r.error.empty()) {
        // Clears the waiting message, which would otherwise stay behind the error.
        c.estado("");
        d.error(r.error);
        return;
    }
    // The settings shown now, with what the sign-in brought: a change made during the wait stays.
    Config cfg = c.actual();
    // conectar_spotify sets all four on success; at() would throw if one were missing.
    for (const char* clave : {"servicio", "spotify_client_id", "spotify_refresh", "spotify_nombre"})
        cfg[clave] = r.cfg.at(clave);
    if (!cambiar_de_cuenta(cfg, d, c)) {
        c.estado("");
        return;
    }
    c.estado(idiomas::t(idioma, "spotify_ok"));
}

void entrar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                    const SpotifyEntrada& s) {
    const auto client_id = pedir_client_id(idioma, d, c);
    if (!client_id) return;
    c.estado(idiomas::t(idioma, "spotify_esperando"));
    terminar_spotify(idioma, d, c, conectar_spotify(*client_id, c.actual(), s, {}));
}

// True means the program can go on; false means `salir` has been called.
bool primer_uso(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                const std::function<void()>& salir) {
    const Config cfg = c.actual();
    // This computer's player needs no account.
    if (texto_de(cfg, "servicio") == "sistema") return true;
    if (!texto_de(cfg, "usuario").empty()) {
        // A user whose key cannot work (what older versions saved): only the key is asked.
        if (texto_de(cfg, "servicio") != "spotify" &&
            !claves::lastfm_usable(texto_de(cfg, "api_key")))
            cambiar_clave(idioma, d, c);
        // Reached even if the user cancels the key dialog: a bad key does not block the start.
        return true;
    }
    d.informar(idiomas::t(idioma, "bienvenida"));
    // Each failed or cancelled sign-in leads to the question about leaving, and answering no opens
    // the sign-in again.
    while (true) {
        if (entrar_lastfm(idioma, d, c)) return true;
        if (d.preguntar(idiomas::t(idioma, "salir_sin_usuario"))) {
            salir();
            return false;
        }
    }
}

// Turns the "donaciones" object into menu entries. If it is missing or not an object the list is
// empty, and values that are not text are skipped.
std::vector<EntradaDeApoyo> entradas_de_apoyo(const Config& cfg, const std::string& idioma) {
    std::vector<EntradaDeApoyo> entradas;
    const auto donaciones = cfg.find("donaciones");
    if (donaciones == cfg.end() || !donaciones->is_object()) return entradas;
    for (const auto& [etiqueta, valor] : donaciones->items()) {
        if (!valor.is_string()) continue;
        const std::string v = valor.get<std::string>();
        // Entries that are empty or still hold the TU_USUARIO placeholder are left out.
        if (v.empty() || v.find("TU_USUARIO") != std::string::npos) continue;
        // Only the first five characters count, in any case: "Ko-Fi page" becomes "ko-fi" and gets
        // the note. A shorter label is simply taken whole.
        std::string inicio = etiqueta.substr(0, 5);
        for (char& ch : inicio)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        const std::string texto = inicio == "ko-fi"
                                      ? etiqueta + "   \u00b7   " + idiomas::t(idioma, "nota_kofi")
                                      : etiqueta;
        entradas.push_back({texto, v});
    }
    return entradas;
}

// rfind from position 0 can match only at the very start, so "http" later in the text still means
// copying. A value beginning with "https" matches as well.
Apoyo accion_de_apoyo(const std::string& valor) {
    return valor.rfind("http", 0) == 0 ? Apoyo::abrir : Apoyo::copiar;
}

}  // namespace app
