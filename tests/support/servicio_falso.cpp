/*
 * Runs an HTTP server that tests program with routes and question afterwards. Each request is
 * turned into a Peticion, recorded, matched against the routes from newest to oldest, and answered
 * by the chosen handler or with a 404. Handlers run on the server's threads while the test adds
 * routes and reads the record from its own, so one mutex guards both lists. Code under test
 * arrives here once apuntar_servicios has written the server's address into the services file.
 */
#include "support/servicio_falso.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/rutas.hpp"
#include "net/servicios.hpp"
#include "support/servidor_local.hpp"

namespace prueba {

namespace {

bool igual_sin_caso(const std::string& a, const std::string& b) {
    // tolower is undefined for negative values, hence the casts to unsigned char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "a=1&b=x+y" -> {{"a","1"},{"b","x y"}}, in order (httplib's own map sorts by name).
http::Pares descomponer(const std::string& texto) {
    http::Pares out;
    std::stringstream s(texto);
    std::string trozo;
    while (std::getline(s, trozo, '&')) {
        if (trozo.empty()) continue;
        // With no "=", the whole piece becomes the name and the value is empty: "a" gives
        // {"a",""}.
        size_t igual = trozo.find('=');
        std::string k = trozo.substr(0, igual);
        std::string v = igual == std::string::npos ? "" : trozo.substr(igual + 1);
        // Decoding after the split keeps an escaped separator inside its value: "b=x%26y" gives
        // "x&y".
        out.emplace_back(httplib::detail::decode_url(k, true),
                         httplib::detail::decode_url(v, true));
    }
    return out;
}

bool cumple(const http::Pares& consulta, const http::Pares& condiciones) {
    for (const auto& [k, v] : condiciones) {
        // Only the first parameter of a name counts: "a=1&a=2" does not meet {"a","2"}. Extra
        // parameters are ignored, and an empty list of conditions accepts any query.
        auto it = std::find_if(consulta.begin(), consulta.end(),
                               [&](const auto& p) { return p.first == k; });
        if (it == consulta.end() || it->second != v) return false;
    }
    return true;
}

struct Ruta {
    std::string metodo;
    std::string ruta;
    http::Pares condiciones;
    Manejador manejador;
};

}  // namespace

std::string Peticion::param(const std::string& nombre) const {
    for (const auto& [k, v] : consulta)
        if (k == nombre) return v;
    return "";
}

bool Peticion::tiene(const std::string& nombre) const {
    return std::any_of(consulta.begin(), consulta.end(),
                       [&](const auto& p) { return p.first == nombre; });
}

std::string Peticion::cabecera(const std::string& nombre) const {
    for (const auto& [k, v] : cabeceras)
        if (igual_sin_caso(k, nombre)) return v;
    return "";
}

http::Pares Peticion::formulario() const {
    return descomponer(cuerpo);
}

std::string fixture(const std::string& nombre) {
    std::filesystem::path p = std::filesystem::path(FONDALIA_FIXTURES) / nombre;
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("falta el fixture " + p.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct ServicioFalso::Estado {
    ServidorLocal local{"el servicio falso"};
    mutable std::mutex cerrojo;
    std::vector<Ruta> rutas;
    std::vector<Peticion> peticiones;

    void atender(const httplib::Request& req, httplib::Response& res) {
        Peticion p;
        p.metodo = req.method;
        p.ruta = req.path;
        size_t q = req.target.find('?');
        // The raw target still holds the parameters as they were sent, undecoded and in order.
        if (q != std::string::npos) p.consulta = descomponer(req.target.substr(q + 1));
        for (const auto& [k, v] : req.headers) p.cabeceras.emplace_back(k, v);
        p.cuerpo = req.body;

        // Copied under the lock but called after its release, so a handler may itself use en or
        // peticiones without deadlock, and a slow one does not hold up other requests.
        Manejador elegido;
        {
            std::lock_guard<std::mutex> l(cerrojo);
            // Recorded before the search, so requests that end in a 404 count too.
            peticiones.push_back(p);
            for (auto it = rutas.rbegin(); it != rutas.rend(); ++it) {
                // A HEAD request is also served by a GET route, so tests need not register both.
                bool metodo = it->metodo == p.metodo || (p.metodo == "HEAD" && it->metodo == "GET");
                if (metodo && it->ruta == p.ruta && cumple(p.consulta, it->condiciones)) {
                    elegido = it->manejador;
                    break;
                }
            }
        }
        Contestacion c =
            elegido ? elegido(p) : Contestacion{404, R"({"error":"ruta desconocida"})"};
        res.status = c.estado;
        for (const auto& [k, v] : c.cabeceras) res.set_header(k.c_str(), v);
        res.set_content(c.cuerpo, c.tipo.c_str());
    }
};

ServicioFalso::ServicioFalso() : e_(std::make_unique<Estado>()) {
    auto atender = [this](const httplib::Request& req, httplib::Response& res) {
        e_->atender(req, res);
    };
    // httplib passes HEAD requests to the Get handlers as well. Both patterns leave the choice of
    // path to atender, which lets routes be added while the server runs.
    e_->local.servidor().Get(".*", atender);
    e_->local.servidor().Post(".*", atender);
    e_->local.arrancar();
}

ServicioFalso::~ServicioFalso() {
    // Has to happen before the state is destroyed: `local` is its first member and so the last to
    // go, and a request still being served would find the routes and the mutex already gone.
    e_->local.detener();
}

int ServicioFalso::puerto() const {
    return e_->local.puerto();
}

std::string ServicioFalso::base() const {
    return e_->local.base();
}

void ServicioFalso::en(const std::string& ruta, Manejador m, http::Pares condiciones,
                       const std::string& metodo) {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    e_->rutas.push_back(Ruta{metodo, ruta, std::move(condiciones), std::move(m)});
}

void ServicioFalso::fixture(const std::string& ruta, const std::string& archivo,
                            http::Pares condiciones, int estado) {
    // Read now rather than in the handler, so a missing file raises in the test's own thread. The
    // prefix is needed because the bare name would find this member function.
    std::string cuerpo = prueba::fixture(archivo);
    en(
        ruta,
        [cuerpo, estado](const Peticion&) {
            return Contestacion{estado, cuerpo};
        },
        std::move(condiciones));
}

void ServicioFalso::responder(const std::string& ruta, int estado, const std::string& cuerpo,
                              http::Pares condiciones, const std::string& metodo) {
    en(
        ruta,
        [cuerpo, estado](const Peticion&) {
            return Contestacion{estado, cuerpo};
        },
        std::move(condiciones), metodo);
}

std::vector<Peticion> ServicioFalso::peticiones() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    // Returns a copy made under the lock, which stays valid while more requests arrive.
    return e_->peticiones;
}

size_t ServicioFalso::cuantas(const std::string& ruta, const http::Pares& condiciones) const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return std::count_if(e_->peticiones.begin(), e_->peticiones.end(), [&](const Peticion& p) {
        return (ruta.empty() || p.ruta == ruta) && cumple(p.consulta, condiciones);
    });
}

void ServicioFalso::olvidar() {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    // The routes stay in place; cuantas starts again from zero.
    e_->peticiones.clear();
}

void ServicioFalso::apuntar_servicios(const std::vector<std::string>& claves) const {
    static const std::vector<std::string> TODAS = {"lastfm",          "deezer",          "itunes",
                                                   "musicbrainz",     "coverartarchive", "wikidata",
                                                   "spotify_cuentas", "spotify_api"};
    nlohmann::json j = nlohmann::json::object();
    // The file is written anew each time: a call for "lastfm" followed by one for "itunes" leaves
    // only "itunes" in it.
    for (const auto& c : claves.empty() ? TODAS : claves) j[c] = base();
    std::filesystem::path p = rutas::de_datos("servicios.json");
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when
    // recargar runs.
    std::ofstream(p, std::ios::binary) << j.dump(2);
    servicios::recargar();
}

}  // namespace prueba
