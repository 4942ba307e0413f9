/*
 * Turns the track playing now into the desktop wallpaper. `sonando` asks the configured source,
 * and for Last.fm `leer_sonando` reduces the reply to one track. `interrumpir` then compares that
 * track's key with the saved state, gets the picture from `fondo_de`, sets it on one monitor or on
 * all, and saves the state last. That order matters: a pass that stops before the end leaves the
 * old record, so the next pass tries the same track again.
 */
#include "engine/interrupcion.hpp"

#include <charconv>
#include <stdexcept>

#include "desktop/monitores.hpp"
#include "engine/estado.hpp"
#include "foundation/archivos.hpp"
#include "foundation/claves.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/registro.hpp"
#include "foundation/reloj.hpp"
#include "foundation/texto.hpp"
#include "listening/datos.hpp"
#include "net/http.hpp"
#include "net/servicios.hpp"

namespace now_playing {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A text member of an object, trimmed; "" when absent or of another type.
std::string texto_en(const json& o, const char* k) {
    if (!o.is_object()) return {};
    const auto it = o.find(k);
    return it != o.end() && it->is_string() ? texto::sin_blancos_extremos(it->get<std::string>())
                                            : "";
}

// A string goes without its JSON quotes, anything else as JSON text: an error code sent as the
// number 10 or as the string "10" reads the same in the message.
std::string como_texto(const json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string texto_cfg(const Config& cfg, const char* k) {
    return json_archivo::texto_de(cfg, k);
}

// The monitor position of `interrumpir_en`, or nothing for "todos" (also when absent). Raises
// when the value is not a whole number of at least 0.
std::optional<long long> posicion_pedida(const Config& cfg) {
    const auto it = cfg.find("interrumpir_en");
    if (it == cfg.end() || *it == "todos") return std::nullopt;
    if (it->is_number_integer() && it->get<long long>() >= 0) return it->get<long long>();
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        long long n = -1;
        // `from_chars` stops at the first character that is not part of the number and accepts a
        // minus sign, hence the checks on the end and on the sign: "2" gives 2, while "2a", " 2",
        // "-1" and "" fall through to the throw.
        const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (!s.empty() && error == std::errc() && fin == s.data() + s.size() && n >= 0) return n;
    }
    throw std::invalid_argument("interrumpir_en no es un numero de monitor: " + como_texto(*it));
}

// Whether the state says that this track's wallpaper is up and its file still exists.
bool ya_puesto(const Estado& estado, const std::string& clave) {
    const auto ruta = estado.find("ultima_ruta");
    // A missing member reads as null, which equals no string, so an empty state means "not up".
    // `modo` must be "ahora" because a rotation writes "rotacion" over it, and the same track then
    // has to be set again.
    if (estado.value("ultima_clave", json()) != clave || estado.value("modo", json()) != "ahora" ||
        ruta == estado.end() || !ruta->is_string())
        return false;
    // With an error code `exists` does not throw: a path that cannot be examined counts as gone
    // and the wallpaper is set again.
    std::error_code ec;
    return fs::exists(fs::u8path(ruta->get<std::string>()), ec);
}

void en_todos(const fs::path& ruta) {
    monitores::poner_fondo(ruta);
    registro::registrar("    fondo -> " + archivos::texto_de(ruta.filename()));
}

}  // namespace

std::string clave_de(const Actual& actual) {
    return texto::forma(actual.artista) + "|" + texto::forma(actual.album) + "|" +
           texto::forma(actual.tema);
}

std::optional<Actual> leer_sonando(const json& respuesta) {
    // Checked first, since an error reply has no track list and would otherwise pass for "nothing
    // is playing".
    if (respuesta.is_object() && respuesta.contains("error")) {
        throw std::runtime_error(claves::error_lastfm(
            como_texto(respuesta["error"]), como_texto(respuesta.value("message", json("")))));
    }
    const json* pistas = nullptr;
    if (respuesta.is_object()) {
        const auto rt = respuesta.find("recenttracks");
        if (rt != respuesta.end() && rt->is_object()) {
            const auto t = rt->find("track");
            if (t != rt->end()) pistas = &*t;
        }
    }
    if (!pistas) return std::nullopt;
    const json* primera = nullptr;
    if (pistas->is_array() && !pistas->empty()) primera = &(*pistas)[0];
    if (pistas->is_object()) primera = pistas;  // a list of one sent as the object itself
    if (!primera || !primera->is_object()) return std::nullopt;

    const auto attr = primera->find("@attr");
    // The mark is compared with the text "true"; a JSON boolean would not match. Without the mark
    // the entry is no longer playing, and the result is nothing.
    if (attr == primera->end() || !attr->is_object() || attr->value("nowplaying", json()) != "true")
        return std::nullopt;
    // Artist and album are objects that hold their name under "#text", while the track's name is a
    // plain string. A missing part becomes "", not an error.
    auto parte = [primera](const char* k) {
        const auto it = primera->find(k);
        return it == primera->end() ? std::string() : texto_en(*it, "#text");
    };
    return Actual{parte("artist"), parte("album"), texto_en(*primera, "name")};
}

std::optional<Actual> sonando(const Config& cfg) {
    // These two sources bring their own reader and may supply `arte`; the Last.fm branch below
    // leaves it at its default.
    if (datos::es_spotify(cfg) || datos::es_sistema(cfg)) {
        const auto t =
            datos::sonando(cfg, [](const std::string& linea) { registro::registrar(linea); });
        if (!t) return std::nullopt;
        return Actual{texto::sin_blancos_extremos(t->artista),
                      texto::sin_blancos_extremos(t->album), texto::sin_blancos_extremos(t->tema),
                      t->arte};
    }
    http::Opciones op;
    op.cabeceras = {{"User-Agent", http::agente_producto()}};
    op.tiempo_s = 20;
    // The status is not looked at: Last.fm explains its errors in the body.
    const http::Respuesta r = http::get(servicios::base("lastfm") + "/2.0/",
                                        {{"method", "user.getrecenttracks"},
                                         {"user", texto_cfg(cfg, "usuario")},
                                         {"api_key", texto_cfg(cfg, "api_key")},
                                         {"format", "json"},
                                         {"limit", "1"}},
                                        op);
    const std::optional<json> j = json_archivo::analizar<json>(r.cuerpo);
    if (!j)
        throw std::runtime_error("Last.fm contesto algo que no es JSON (" +
                                 std::to_string(r.estado) + ")");
    return leer_sonando(*j);
}

void interrumpir(const Config& cfg, const Actual& actual, bool seco) {
    const http::Plazo plazo(servicios::plazo_pasada_s());  // as for the rotation
    const Estado estado = leer_estado();
    registro::registrar("suena: " + actual.artista + " - " + actual.tema +
                        (actual.album.empty() ? "" : "  [" + actual.album + "]"));

    const std::string clave = clave_de(actual);
    // The dry run leaves here, after the log line and before `fondo_de`, which may download and
    // write files.
    if (ya_puesto(estado, clave) || seco) return;

    std::optional<fs::path> ruta;
    try {
        // Only an expired deadline is handled here; other exceptions go on to the caller. In each
        // case the state is still untouched.
        ruta = fondo_de(actual.artista, actual.album, actual.tema, &cfg, actual.arte);
    } catch (const http::PlazoVencido& e) {
        // What was looked up stays cached: the next pass goes on from there.
        registro::registrar(std::string("    no pude armar el fondo (") + e.what() +
                            "), dejo el fondo como esta");
        return;
    }
    if (!ruta) {
        registro::registrar("    no encontre tapa para ese disco, dejo el fondo como esta");
        return;
    }

    std::optional<long long> posicion;
    // Covers both a bad `interrumpir_en` and a monitor that cannot be set: either one is logged
    // and the wallpaper goes to every monitor instead.
    try {
        posicion = posicion_pedida(cfg);
        if (posicion) {
            // The position returned counts from 0 and the log from 1, so 0 is reported as "monitor
            // 1".
            const int usado = monitores::poner_en_uno(*ruta, *posicion);
            registro::registrar("    fondo -> " + archivos::texto_de(ruta->filename()) +
                                " (monitor " + std::to_string(usado + 1) + ")");
        }
    } catch (const std::exception& e) {
        registro::registrar(std::string("    no pude usar solo ese monitor (") + e.what() +
                            "), va en todos");
        // `posicion` already has a value when `poner_en_uno` is what failed; without the reset the
        // fallback below would be skipped.
        posicion.reset();
    }
    // Outside the try: a failure here reaches the caller and nothing is recorded.
    if (!posicion) en_todos(*ruta);

    guardar_estado({{"ultima_clave", clave},
                    {"ultima_ruta", archivos::texto_de(*ruta)},
                    {"modo", "ahora"},
                    {"ultimo_cambio", reloj::ahora()}});
}

}  // namespace now_playing
