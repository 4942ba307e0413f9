/*
 * Serves the sample world from one local HTTP server, where the first path segment picks the
 * service. Each request goes through `Estado::manejar`, which splits it into a `Pedido` and hands
 * it to `control` or `atender`; the resulting `Respuesta` is then copied into the httplib
 * response. The request log, the current track and the outage flag are shared between the handlers
 * and the public methods under one mutex.
 */
#include "mundo/mundo_falso.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "mundo/mundo_datos.hpp"
#include "support/servidor_local.hpp"

namespace mundo {

namespace {

// Path prefix first, then the key written by `servicios_json`; they differ only for caa.
const char* const SERVICIOS[][2] = {{"lastfm", "lastfm"},       {"itunes", "itunes"},
                                    {"deezer", "deezer"},       {"musicbrainz", "musicbrainz"},
                                    {"caa", "coverartarchive"}, {"wikidata", "wikidata"}};

double ahora() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Returns the first value under that name; an absent parameter and an empty one both give "".
std::string Pedido::param(const std::string& nombre) const {
    for (const auto& [k, v] : consulta)
        if (k == nombre) return v;
    return "";
}

// `cerrojo` guards `pedidos`, `sonando` and `caido`. `datos` needs no lock because it is filled
// before the server starts and handlers only pass it on as const.
struct MundoFalso::Estado {
    Datos datos;
    prueba::ServidorLocal local{"el mundo falso"};
    mutable std::mutex cerrojo;
    std::vector<Pedido> pedidos;
    std::optional<Tema> sonando;
    bool caido = false;

    std::string base() const { return local.base(); }

    Respuesta control(const std::string& que, const Pedido& p) {
        std::lock_guard<std::mutex> l(cerrojo);
        if (que == "sonando") {
            if (p.param("artista").empty())
                sonando.reset();
            else
                sonando = Tema{p.param("artista"), p.param("album"), p.param("tema")};
        } else if (que == "caido") {
            // Anything but "0" starts the outage, including a request without `si`.
            caido = p.param("si") != "0";
        } else if (que == "olvidar") {
            pedidos.clear();
        } else if (que == "peticiones") {
            json cuenta = json::object();
            for (const Pedido& x : pedidos) cuenta[x.servicio] = cuenta.value(x.servicio, 0) + 1;
            return en_json({{"total", pedidos.size()}, {"por_servicio", cuenta}});
        } else {
            return en_json({{"error", "control desconocido"}}, 404);
        }
        return en_json({{"ok", true}});
    }

    Respuesta atender(const Pedido& p) {
        std::optional<Tema> tocando;
        {
            std::lock_guard<std::mutex> l(cerrojo);
            // Logged before the outage check, so requests answered with 503 are counted too.
            pedidos.push_back(p);
            if (caido)
                return {503,
                        "<html><body><h1>503 Service Unavailable</h1></body></html>",
                        "text/html",
                        {}};
            // Copied so that the reply is built without holding the lock; a later change of track
            // affects only later requests.
            tocando = sonando;
        }
        const std::string& s = p.servicio;
        if (s == "lastfm") return lastfm(datos, p, tocando, base());
        if (s == "itunes") return itunes(datos, p, base());
        if (s == "deezer") return deezer(datos, p, base());
        if (s == "musicbrainz") return musicbrainz(datos, p);
        if (s == "caa") return caa(datos, p, base());
        if (s == "wikidata") return wikidata(datos, p);
        // Only "img" gets here, since `manejar` admits just that name and those in SERVICIOS.
        return imagenes(datos, p);
    }

    void manejar(const httplib::Request& req, httplib::Response& res) {
        Pedido p;
        p.metodo = req.method;
        for (const auto& [k, v] : req.params) p.consulta.emplace_back(k, v);  // decoded by httplib
        const std::string& ruta = req.path;
        // The search starts at 1 to skip the leading slash: "/caa/x/y" gives service "caa" and
        // route "/x/y", while "/caa" alone gives route "/".
        const size_t barra = ruta.find('/', 1);
        p.servicio = ruta.substr(1, barra == std::string::npos ? std::string::npos : barra - 1);
        p.ruta = barra == std::string::npos ? "/" : ruta.substr(barra);

        Respuesta r;
        if (p.servicio == "control") {
            r = control(p.ruta.substr(1), p);
        } else if (p.servicio == "img" ||
                   std::any_of(std::begin(SERVICIOS), std::end(SERVICIOS),
                               [&](const auto& s) { return p.servicio == s[0]; })) {
            // An exception from a service, such as one raised while parsing a parameter, becomes a
            // 500 whose body carries its message.
            try {
                r = atender(p);
            } catch (const std::exception& e) {
                r = {500, std::string("error del mundo falso: ") + e.what(), "text/plain", {}};
            }
        } else {
            r = {404, "Not Found", "text/plain", {}};
        }
        res.status = r.estado;
        for (const auto& [k, v] : r.cabeceras) res.set_header(k, v);
        res.set_content(r.cuerpo, r.tipo);
    }
};

MundoFalso::MundoFalso(const std::filesystem::path& datos, int puerto)
    : e_(std::make_unique<Estado>()) {
    // The data must be complete before `arrancar`, because handlers read it without a lock.
    e_->datos = cargar(datos, ahora());
    auto manejar = [this](const httplib::Request& req, httplib::Response& res) {
        e_->manejar(req, res);
    };
    // httplib also routes HEAD requests to Get handlers, so both methods are logged and answered.
    e_->local.servidor().Get(".*", manejar);
    e_->local.arrancar(puerto);
}

MundoFalso::~MundoFalso() {
    // Stops the server while `Estado` is still whole; otherwise a running handler could use the
    // mutex or the log after their destruction.
    e_->local.detener();
}

std::string MundoFalso::base() const {
    return e_->base();
}

std::string MundoFalso::servicios_json() const {
    json j = json::object();
    for (const auto& s : SERVICIOS) j[s[1]] = base() + "/" + s[0];
    return j.dump(2);
}

void MundoFalso::sonar(const std::optional<Tema>& tema) {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    e_->sonando = tema;
}

void MundoFalso::caer(bool caido) {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    e_->caido = caido;
}

std::vector<Pedido> MundoFalso::pedidos() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    // Returns a copy, so the caller can walk it while new requests arrive.
    return e_->pedidos;
}

size_t MundoFalso::cuantos(const std::string& servicio, const http::Pares& condiciones) const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return std::count_if(e_->pedidos.begin(), e_->pedidos.end(), [&](const Pedido& p) {
        if (!servicio.empty() && p.servicio != servicio) return false;
        // Without conditions every request of the service counts. A condition with an empty value
        // also matches requests lacking that parameter, and for a repeated parameter only the
        // first value is compared.
        return std::all_of(condiciones.begin(), condiciones.end(),
                           [&](const auto& c) { return p.param(c.first) == c.second; });
    });
}

void MundoFalso::olvidar() {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    // Clears only the log; the current track and the outage flag stay as they are.
    e_->pedidos.clear();
}

}  // namespace mundo
