// A cpp-httplib server on 127.0.0.1 answering from a thread of its own: the life shared by the
// fake web service (tests) and the sample world (tests, benchmarks, demo). Header-only, since the
// sample world's program does not link the test helpers.
#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "net/http.hpp"

namespace prueba {

class ServidorLocal {
  public:
    // `quien` names the server in its errors ("el servicio falso").
    explicit ServidorLocal(std::string quien) : quien_(std::move(quien)) {
        // Enough for a test's worth of requests on one kept-alive connection.
        servidor_.set_keep_alive_max_count(100000);
        servidor_.set_keep_alive_timeout(1);
        // Headers and body leave in separate writes: without this, Nagle's algorithm and the
        // client's delayed ACK hold every reply ~40 ms.
        servidor_.set_tcp_nodelay(true);
    }
    ~ServidorLocal() { detener(); }
    ServidorLocal(const ServidorLocal&) = delete;
    ServidorLocal& operator=(const ServidorLocal&) = delete;

    // For the routes, before `arrancar`.
    httplib::Server& servidor() { return servidor_; }

    // Binds `puerto` (any free port for 0) and serves until `detener`.
    void arrancar(int puerto = 0) {
        if (puerto > 0) {
            if (!servidor_.bind_to_port("127.0.0.1", puerto))
                throw std::runtime_error(quien_ + " no pudo usar el puerto " +
                                         std::to_string(puerto));
            puerto_ = puerto;
        } else {
            puerto_ = servidor_.bind_to_any_port("127.0.0.1");
        }
        if (puerto_ <= 0) throw std::runtime_error(quien_ + " no obtuvo un puerto");
        hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
        while (!servidor_.is_running()) std::this_thread::yield();
    }

    // Stops serving and waits for the thread; the owner calls it before the state its routes
    // read goes away.
    void detener() {
        if (!hilo_.joinable()) return;
        http::cerrar_conexiones();  // else the server waits for our idle connection to time out
        servidor_.stop();
        hilo_.join();
    }

    int puerto() const { return puerto_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_); }

  private:
    std::string quien_;
    httplib::Server servidor_;
    std::thread hilo_;
    int puerto_ = 0;
};

}  // namespace prueba
