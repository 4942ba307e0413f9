// HTTP client on libcurl. Easy handles are kept alive between requests so that consecutive
// requests to the same host reuse the open connection (a genre cloud makes over a hundred of
// them); a request takes the handle given back last, so one thread's requests keep one handle.
#include "net/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

#include "foundation/reserva.hpp"
#include "foundation/version.hpp"

namespace http {

namespace {

void iniciar_curl() {
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Liberar {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

using Manijas = reserva::Reserva<CURL, Liberar>;

// Never destroyed: handles may still be given back while the process ends.
Manijas& manijas() {
    static Manijas* const m = new Manijas([] { return curl_easy_init(); });
    return *m;
}

// A handle, reset before each request so no option leaks from the previous one, while its
// connection cache survives the reset.
Manijas::Prestamo manija() {
    iniciar_curl();
    Manijas::Prestamo c = manijas().prestar();
    if (!c) throw ErrorDeRed("no se pudo iniciar el cliente HTTP");
    curl_easy_reset(c.get());
    return c;
}

struct ListaCabeceras {
    curl_slist* lista = nullptr;
    ~ListaCabeceras() { curl_slist_free_all(lista); }
    void agregar(const std::string& linea) {
        curl_slist* nueva = curl_slist_append(lista, linea.c_str());
        if (!nueva) throw ErrorDeRed("sin memoria para las cabeceras");
        lista = nueva;
    }
};

// The body as it arrives (decompressed); past the ceiling the transfer is stopped.
struct Cuerpo {
    std::string* bytes;
    std::size_t limite;
    bool excedido = false;
};

size_t al_recibir_cuerpo(char* datos, size_t tam, size_t n, void* destino) {
    auto* c = static_cast<Cuerpo*>(destino);
    if (c->bytes->size() + tam * n > c->limite) {
        c->excedido = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    c->bytes->append(datos, tam * n);
    return tam * n;
}

// The thread's deadline as seconds on the steady clock; 0 for none.
thread_local double plazo_hilo = 0;

double ahora_estable() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The request's time-out, cut to the thread's deadline; `del_plazo` says the deadline set it, so a
// time-out then is the deadline's even when libcurl's timer fires a hair before our clock reaches
// it.
struct TiempoPedido {
    long ms;
    bool del_plazo;
};

TiempoPedido tiempo_ms(double pedido_s) {
    double s = pedido_s;
    bool del_plazo = false;
    if (plazo_hilo > 0) {
        const double queda = plazo_hilo - ahora_estable();
        if (queda <= 0) throw PlazoVencido();
        del_plazo = queda < s;
        s = std::min(s, queda);
    }
    return {std::max(1L, static_cast<long>(s * 1000)), del_plazo};
}

// ASCII white space removed at both ends of a reply line's field.
std::string sin_espacios_extremos(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Headers of the last reply only: each status line (one per redirect hop) starts afresh.
size_t al_recibir_cabecera(char* datos, size_t tam, size_t n, void* destino) {
    auto* r = static_cast<Respuesta*>(destino);
    std::string linea(datos, tam * n);
    if (linea.rfind("HTTP/", 0) == 0) {
        r->cabeceras.clear();
        r->motivo.clear();
        // "HTTP/1.1 404 Not Found": the reason follows the second blank, when there is one.
        size_t a = linea.find(' ');
        size_t b = a == std::string::npos ? a : linea.find(' ', a + 1);
        if (b != std::string::npos) r->motivo = sin_espacios_extremos(linea.substr(b + 1));
        return tam * n;
    }
    size_t dos = linea.find(':');
    if (dos != std::string::npos)
        r->cabeceras.emplace_back(linea.substr(0, dos),
                                  sin_espacios_extremos(linea.substr(dos + 1)));
    return tam * n;
}

std::string con_consulta(const std::string& url, const Pares& consulta) {
    if (consulta.empty()) return url;
    std::string u = url;
    u += url.find('?') == std::string::npos ? '?' : '&';
    u += codificar_formulario(consulta);
    return u;
}

Respuesta realizar(CURL* c, const std::string& url, const Opciones& op) {
    Respuesta r;
    ListaCabeceras cabeceras;
    for (const auto& [k, v] : op.cabeceras) cabeceras.agregar(k + ": " + v);
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.lista);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const TiempoPedido tiempo = tiempo_ms(op.tiempo_s);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, tiempo.ms);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, tiempo.ms);
    // A name lookup runs on a thread of its own that libcurl would otherwise wait for once the
    // time-out has fired, for as long as the system resolver keeps trying (seconds per server and
    // attempt): the time-out would be overshot by that much. The thread is left to finish alone.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    // Addresses come from service replies: nothing but the web may be reached, redirects
    // included (no file://, no other protocol libcurl speaks).
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(op.limite_bytes));
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, op.seguir_redirecciones ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir_cuerpo);
    Cuerpo cuerpo{&r.cuerpo, op.limite_bytes};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &cuerpo);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, al_recibir_cabecera);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);

    CURLcode res = curl_easy_perform(c);
    // The handle outlives this call: it must not keep pointers to our locals.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (cuerpo.excedido || res == CURLE_FILESIZE_EXCEEDED)
        throw ErrorDeRed("la respuesta pasa de " + std::to_string(op.limite_bytes >> 20) + " MB (" +
                         url + ")");
    if (res == CURLE_OPERATION_TIMEDOUT && (tiempo.del_plazo || plazo_vencido())) {
        // The deadline is spent from here on, even if our clock is a few milliseconds behind
        // curl's.
        plazo_hilo = std::min(plazo_hilo, ahora_estable());
        throw PlazoVencido();
    }
    if (res != CURLE_OK) {
        std::string detalle = error[0] ? error : curl_easy_strerror(res);
        throw ErrorDeRed(detalle + " (" + url + ")");
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estado);
    char* final = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &final);
    r.url_final = final ? final : url;
    return r;
}

// Standard reason phrases, for replies (HTTP/2) whose status line carries none.
const char* motivo_estandar(long estado) {
    switch (estado) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "";
    }
}

}  // namespace

Plazo::Plazo(double segundos) : anterior_(plazo_hilo) {
    const double fin = ahora_estable() + segundos;
    plazo_hilo = anterior_ > 0 ? std::min(anterior_, fin) : fin;
}

Plazo::~Plazo() {
    plazo_hilo = anterior_;
}

bool plazo_vencido() {
    return plazo_hilo > 0 && ahora_estable() >= plazo_hilo;
}

std::optional<double> plazo_restante() {
    if (plazo_hilo <= 0) return std::nullopt;
    return std::max(0.0, plazo_hilo - ahora_estable());
}

std::string Respuesta::cabecera(const std::string& nombre) const {
    for (const auto& [k, v] : cabeceras) {
        if (k.size() != nombre.size()) continue;
        bool igual = true;
        for (size_t i = 0; i < k.size() && igual; ++i)
            igual = std::tolower(static_cast<unsigned char>(k[i])) ==
                    std::tolower(static_cast<unsigned char>(nombre[i]));
        if (igual) return v;
    }
    return "";
}

Respuesta get(const std::string& url, const Pares& consulta, const Opciones& op) {
    const auto prestada = manija();
    CURL* c = prestada.get();
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    return realizar(c, con_consulta(url, consulta), op);
}

Respuesta post_form(const std::string& url, const Pares& formulario, const Opciones& op) {
    const auto prestada = manija();
    CURL* c = prestada.get();
    std::string cuerpo = codificar_formulario(formulario);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, cuerpo.c_str());
    return realizar(c, url, op);
}

Respuesta head(const std::string& url, const Opciones& op) {
    const auto prestada = manija();
    CURL* c = prestada.get();
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    return realizar(c, url, op);
}

void cerrar_conexiones() {
    manijas().vaciar();
}

void exigir_ok(const Respuesta& r) {
    if (r.estado < 400) return;
    std::string clase = r.estado < 500 ? "Client Error" : "Server Error";
    std::string motivo = r.motivo.empty() ? motivo_estandar(r.estado) : r.motivo;
    throw ErrorHttp(r.estado, std::to_string(r.estado) + " " + clase + ": " + motivo +
                                  " for url: " + r.url_final);
}

// Written by hand: curl_easy_escape writes a blank as "%20", while form encoding wants "+".
std::string codificar(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char ch : s) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
            ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += static_cast<char>(ch);
        } else if (ch == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[ch >> 4];
            out += HEX[ch & 15];
        }
    }
    return out;
}

std::string codificar_formulario(const Pares& pares) {
    std::string out;
    for (const auto& [k, v] : pares) {
        if (!out.empty()) out += '&';
        out += codificar(k) + "=" + codificar(v);
    }
    return out;
}

const std::string& agente_producto() {
    static const std::string agente =
        std::string("Fondalia/") + version::VERSION + " ( " + version::WEB + " )";
    return agente;
}

}  // namespace http
