#include "window/cuentas.hpp"

#include <exception>
#include <stdexcept>

#include "desktop/proteccion.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "foundation/texto.hpp"
#include "listening/spotify.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"
#include "window/limpieza.hpp"

namespace app {

namespace {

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
    limpiar_de_la_cuenta_anterior();
    c.reconstruir();
    return true;
}

// Whether Last.fm knows the user: `user.getinfo` at `base` + "/2.0/", 20 seconds at most, the
// reply read as JSON whatever its status; a member `error` means no such user. Raises with the
// failure's text (unmasked) when the request fails or the reply is not a JSON object.
bool existe_en_lastfm(const std::string& usuario, const std::string& api_key,
                      const std::string& base) {
    http::Opciones op;
    op.tiempo_s = 20;
    const http::Respuesta r = http::get(
        base + "/2.0/",
        {{"method", "user.getinfo"}, {"user", usuario}, {"api_key", api_key}, {"format", "json"}},
        op);
    const auto respuesta = nlohmann::json::parse(r.cuerpo);  // raises on a body that is not JSON
    if (!respuesta.is_object())
        throw std::runtime_error("Last.fm respondio algo que no es un objeto JSON");
    return !respuesta.contains("error");
}

}  // namespace

bool entrar_lastfm(const std::string& idioma, const Dialogos& d, const Cuenta& c) {
    const auto respuesta =
        d.pedir_texto(idiomas::t(idioma, "servicio_lastfm"), idiomas::t(idioma, "pedir_usuario"),
                      texto_de(c.actual(), "usuario"));
    if (!respuesta) return false;
    const std::string nombre = texto::sin_blancos_extremos(*respuesta);
    if (nombre.empty()) return false;
    try {
        if (!existe_en_lastfm(nombre, texto_de(c.actual(), "api_key"), servicios::base("lastfm"))) {
            d.error(idiomas::t(idioma, "usuario_no_existe", nombre));
            return false;
        }
    } catch (const std::exception& e) {
        d.error(registro::sin_secretos(e.what()));
        return false;
    }
    Config cfg = c.actual();
    cfg["usuario"] = nombre;
    cfg["servicio"] = "lastfm";
    if (!cambiar_de_cuenta(cfg, d, c)) return false;
    c.estado(idiomas::t(idioma, "usuario_cambiado", nombre));
    return true;
}

SpotifyEntrada spotify_del_producto() {
    return {[](const std::string& id) { return spotify::entrar(id); },
            [](const Config& cfg) { return spotify::quien_soy(cfg); },
            [](const std::string& token) { return proteccion::proteger(token); }};
}

void entrar_spotify(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                    const SpotifyEntrada& s) {
    const auto respuesta =
        d.pedir_texto(idiomas::t(idioma, "servicio_spotify"), idiomas::t(idioma, "pedir_client_id"),
                      texto_de(c.actual(), "spotify_client_id"));
    if (!respuesta) return;
    const std::string client_id = texto::sin_blancos_extremos(*respuesta);
    if (client_id.empty()) return;
    c.estado(idiomas::t(idioma, "spotify_esperando"));
    Config cfg = c.actual();
    try {
        const std::string token = s.entrar(client_id);
        cfg["servicio"] = "spotify";
        cfg["spotify_client_id"] = client_id;
        // A token that cannot be protected is not written in the clear: the sign-in fails.
        cfg["spotify_refresh"] = s.proteger(token);
    } catch (const std::exception& e) {
        c.estado("");
        d.error(registro::sin_secretos(e.what()));
        return;
    }
    std::string nombre;
    try {
        nombre = s.quien_soy(cfg);
    } catch (const std::exception&) {
    }
    cfg["spotify_nombre"] = nombre.empty() ? std::string("Spotify") : nombre;
    if (!cambiar_de_cuenta(cfg, d, c)) {
        c.estado("");
        return;
    }
    c.estado(idiomas::t(idioma, "spotify_ok"));
}

bool primer_uso(const std::string& idioma, const Dialogos& d, const Cuenta& c,
                const std::function<void()>& salir) {
    if (!texto_de(c.actual(), "usuario").empty()) return true;
    d.informar(idiomas::t(idioma, "bienvenida"));
    while (true) {
        if (entrar_lastfm(idioma, d, c)) return true;
        if (d.preguntar(idiomas::t(idioma, "salir_sin_usuario"))) {
            salir();
            return false;
        }
    }
}

std::vector<EntradaDeApoyo> entradas_de_apoyo(const Config& cfg, const std::string& idioma) {
    std::vector<EntradaDeApoyo> entradas;
    const auto donaciones = cfg.find("donaciones");
    if (donaciones == cfg.end() || !donaciones->is_object()) return entradas;
    for (const auto& [etiqueta, valor] : donaciones->items()) {
        if (!valor.is_string()) continue;
        const std::string v = valor.get<std::string>();
        if (v.empty() || v.find("TU_USUARIO") != std::string::npos) continue;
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

Apoyo accion_de_apoyo(const std::string& valor) {
    return valor.rfind("http", 0) == 0 ? Apoyo::abrir : Apoyo::copiar;
}

}  // namespace app
