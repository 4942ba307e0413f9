// A stand-in media player on the session bus (MPRIS), for the listener's tests: it owns
// "org.mpris.MediaPlayer2.<name>", answers Get/GetAll of the player interface, announces its
// changes with PropertiesChanged, and can send bad metadata, hang or vanish.
#pragma once

#include <dbus/dbus.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "listening/sonando.hpp"

namespace prueba {

class ReproductorFalso {
  public:
    // `estado`: "Playing", "Paused" or "Stopped".
    ReproductorFalso(const std::string& nombre, const datos::Sonando& tema,
                     const std::string& estado = "Playing");
    ~ReproductorFalso();
    ReproductorFalso(const ReproductorFalso&) = delete;
    ReproductorFalso& operator=(const ReproductorFalso&) = delete;

    void poner(const datos::Sonando& tema, const std::string& estado = "Playing");
    void pausar();
    // Metadata whose title and artist are numbers, and a status that is a number.
    void metadatos_malos();
    // Stops answering calls (its name stays on the bus).
    void colgar();
    // Leaves the bus: its name goes.
    void irse();

  private:
    void servir();
    void anunciar();
    void agregar_propiedades(DBusMessageIter* it);

    DBusConnection* c_ = nullptr;
    std::mutex m_;
    datos::Sonando tema_;
    std::string estado_;
    bool malos_ = false;
    std::atomic<bool> colgado_{false};
    std::atomic<bool> fin_{false};
    std::thread hilo_;
};

// A private session bus for this test process at a fixed address: started by `arrancar`,
// stopped by `parar` (which the listener sees as the bus dropping). The process's
// DBUS_SESSION_BUS_ADDRESS points at it from the first call on.
void arrancar_bus();
void parar_bus();

}  // namespace prueba
