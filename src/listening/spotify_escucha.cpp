#include "listening/spotify_escucha.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

#include "listening/spotify_escucha_plataforma.hpp"

namespace spotify {

struct Escucha::Estado {
    mutable std::mutex cerrojo;
    std::optional<std::string> codigo;
    std::atomic<bool> terminado{false};
};

std::string pagina(const std::string& titulo) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Fondalia</title></head>"
           "<body style=\"font-family:'Segoe UI',sans-serif;background:#111;color:#eee;"
           "text-align:center;padding-top:80px\"><h2>" +
           titulo + "</h2></body></html>";
}

Escucha::Escucha(int puerto) : e_(std::make_unique<Estado>()) {
    servidor_ = std::make_unique<httplib::Server>();
    // One request at a time: the redirect and perhaps the browser's request for a page icon.
    servidor_->new_task_queue = [] { return new httplib::ThreadPool(1); };
    // A browser that keeps its connection open must not hold the single worker for long.
    servidor_->set_keep_alive_timeout(1);
    // Without the library's SO_REUSEPORT, so that a port held by another program is reported
    // instead of silently shared with it (the platform's options: spotify_escucha_<platform>).
    servidor_->set_socket_options([](socket_t s) { opciones_de_socket(s); });
    auto responder = [estado = e_.get()](const httplib::Request& pedido, httplib::Response& r) {
        // An empty code is no permission: exchanging it could only fail.
        const bool con_codigo =
            pedido.has_param("code") && !pedido.get_param_value("code", 0).empty();
        if (con_codigo) {
            std::lock_guard<std::mutex> l(estado->cerrojo);
            estado->codigo = pedido.get_param_value("code", 0);
        }
        r.status = 200;
        r.set_content(pagina(con_codigo ? PAGINA_LISTO : PAGINA_SIN_PERMISO),
                      "text/html; charset=utf-8");
    };
    servidor_->Get(R"(.*)", responder);
    if (!servidor_->bind_to_port("127.0.0.1", puerto))
        throw std::runtime_error("No pude escuchar en 127.0.0.1:" + std::to_string(puerto) +
                                 " (el puerto esta ocupado).");
    hilo_ = std::thread([s = servidor_.get(), estado = e_.get()] {
        s->listen_after_bind();
        estado->terminado = true;
    });
    // `stop` only reaches a server that is already running.
    while (!servidor_->is_running() && !e_->terminado)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Escucha::~Escucha() {
    parar();
}

std::optional<std::string> Escucha::codigo() const {
    std::lock_guard<std::mutex> l(e_->cerrojo);
    return e_->codigo;
}

void Escucha::parar() {
    if (!hilo_.joinable()) return;
    servidor_->stop();
    hilo_.join();
}

}  // namespace spotify
