/*
 * Starts a private dbus-daemon as a child process and puts fake media players on it that answer
 * property requests and announce their changes. arrancar_bus sets the session bus address in the
 * environment, so players built afterwards connect to that daemon. Each player has its own
 * connection and a serving thread. The test's thread changes the track or status under a mutex and
 * queues a signal, while the serving thread does the reading and answers GetAll from the same
 * fields. irse joins that thread before it closes the connection.
 */
#include "support/reproductor_falso.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace prueba {

namespace {

constexpr const char* RUTA = "/org/mpris/MediaPlayer2";
constexpr const char* REPRODUCTOR = "org.mpris.MediaPlayer2.Player";

// libdbus wants the address of the value, which for a string is the address of a char pointer. It
// copies the text into the message, so `p` need only live for this call.
void texto(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

void entero(DBusMessageIter* it, dbus_int32_t n) {
    dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &n);
}

// One "key -> variant" entry of an a{sv}, its value written by `valor`.
template <class F>
void entrada(DBusMessageIter* dic, const std::string& clave, const char* firma, F&& valor) {
    DBusMessageIter e, v;
    dbus_message_iter_open_container(dic, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    texto(&e, clave);
    dbus_message_iter_open_container(&e, DBUS_TYPE_VARIANT, firma, &v);
    valor(&v);
    // Containers close innermost first: the variant, then the dictionary entry around it.
    dbus_message_iter_close_container(&e, &v);
    dbus_message_iter_close_container(dic, &e);
}

// The process id in the name keeps test programs running at once on separate sockets, and gives
// parar_bus the same path to delete later.
std::filesystem::path carpeta_del_bus() {
    const auto c =
        std::filesystem::temp_directory_path() / ("fondalia-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(c);
    return c;
}

// 0 means that no daemon is running.
pid_t& pid_del_bus() {
    static pid_t p = 0;
    return p;
}

}  // namespace

void arrancar_bus() {
    const auto socket = carpeta_del_bus() / "bus";
    // A socket left by an earlier process with the same id would make the wait below end before
    // the new daemon listens.
    std::filesystem::remove(socket);
    const std::string direccion = "unix:path=" + socket.string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", direccion.c_str(), 1);
    // Built before the fork, because carpeta_del_bus would give another path under the child's own
    // process id.
    const std::string opcion = "--address=" + direccion;
    // Our own child, so that stopping it can wait for its end.
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("no pude arrancar dbus-daemon");
    if (pid == 0) {
        // Its complaints about the test machine's limits are not the test's output.
        const int nulo = ::open("/dev/null", O_WRONLY);
        if (nulo >= 0) ::dup2(nulo, 2);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", opcion.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Noted before the wait, so that parar_bus can still end the child if the wait fails.
    pid_del_bus() = pid;
    // Ready once its socket is there.
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // 500 turns of 10 ms allow about five seconds. A failed exec also ends up here, since the
    // child's exit status 127 is not read.
    if (!std::filesystem::exists(socket)) throw std::runtime_error("dbus-daemon no arranco");
}

void parar_bus() {
    if (pid_del_bus() > 0) {
        ::kill(pid_del_bus(), SIGTERM);
        ::waitpid(pid_del_bus(), nullptr, 0);
        // Makes a second call do nothing, instead of signalling an id the system may have given to
        // another process.
        pid_del_bus() = 0;
        std::error_code ec;
        std::filesystem::remove_all(carpeta_del_bus(), ec);
    }
}

ReproductorFalso::ReproductorFalso(const std::string& nombre, const datos::Sonando& tema,
                                   const std::string& estado)
    : tema_(tema), estado_(estado) {
    // The connection is used from two threads, so libdbus needs its locks set up first.
    dbus_threads_init_default();
    DBusError e;
    dbus_error_init(&e);
    // A private connection lets several players live in one process and be closed one by one; a
    // shared one must not be closed by its users.
    c_ = dbus_bus_get_private(DBUS_BUS_SESSION, &e);
    if (c_ == nullptr) {
        const std::string t = e.message ? e.message : "?";
        dbus_error_free(&e);
        throw std::runtime_error("el reproductor falso no llega al bus: " + t);
    }
    // By default libdbus ends the whole process when a bus connection drops, so stopping the
    // daemon would take the test down.
    dbus_connection_set_exit_on_disconnect(c_, FALSE);
    const std::string bus_name = "org.mpris.MediaPlayer2." + nombre;
    dbus_bus_request_name(c_, bus_name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
    if (dbus_error_is_set(&e)) {
        const std::string t = e.message ? e.message : "?";
        dbus_error_free(&e);
        throw std::runtime_error("el reproductor falso no tiene nombre: " + t);
    }
    // Started last: a throw above never leaves a running thread behind.
    hilo_ = std::thread([this] { servir(); });
}

ReproductorFalso::~ReproductorFalso() {
    irse();
}

void ReproductorFalso::irse() {
    // Only the first call does the work, so the destructor may follow an explicit irse. A hung
    // player also ends, as its loop keeps checking `fin_`.
    if (fin_.exchange(true)) return;
    if (hilo_.joinable()) hilo_.join();
    dbus_connection_flush(c_);  // what was announced last still goes out
    dbus_connection_close(c_);
    dbus_connection_unref(c_);
}

void ReproductorFalso::agregar_propiedades(DBusMessageIter* it) {
    // Both threads come through here, and the lock keeps track and status from one same change.
    // Callers must not hold `m_` already, since std::mutex is not recursive.
    std::lock_guard<std::mutex> l(m_);
    DBusMessageIter dic;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dic);
    // The bad form is still a well-formed message: each variant truly holds an integer, but under
    // keys whose readers expect a string or a list.
    if (malos_) {
        entrada(&dic, "PlaybackStatus", "i", [](DBusMessageIter* v) { entero(v, 1); });
    } else {
        entrada(&dic, "PlaybackStatus", "s", [&](DBusMessageIter* v) { texto(v, estado_); });
    }
    entrada(&dic, "Metadata", "a{sv}", [&](DBusMessageIter* v) {
        DBusMessageIter meta;
        dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "{sv}", &meta);
        if (malos_) {
            entrada(&meta, "xesam:title", "i", [](DBusMessageIter* x) { entero(x, 7); });
            entrada(&meta, "xesam:artist", "i", [](DBusMessageIter* x) { entero(x, 8); });
        } else {
            // The artist travels as a list of strings, here with a single element.
            entrada(&meta, "xesam:artist", "as", [&](DBusMessageIter* x) {
                DBusMessageIter lista;
                dbus_message_iter_open_container(x, DBUS_TYPE_ARRAY, "s", &lista);
                texto(&lista, tema_.artista);
                dbus_message_iter_close_container(x, &lista);
            });
            entrada(&meta, "xesam:album", "s", [&](DBusMessageIter* x) { texto(x, tema_.album); });
            entrada(&meta, "xesam:title", "s", [&](DBusMessageIter* x) { texto(x, tema_.tema); });
        }
        dbus_message_iter_close_container(v, &meta);
    });
    dbus_message_iter_close_container(it, &dic);
}

void ReproductorFalso::anunciar() {
    DBusMessage* s =
        dbus_message_new_signal(RUTA, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    DBusMessageIter it;
    dbus_message_iter_init_append(s, &it);
    texto(&it, REPRODUCTOR);
    agregar_propiedades(&it);
    // The signal's signature is sa{sv}as, so the list of invalidated names has to be present even
    // when empty.
    DBusMessageIter invalidadas;
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &invalidadas);
    dbus_message_iter_close_container(&it, &invalidadas);
    // Only queued: the serving thread writes it within one turn of its loop. A flush from this
    // thread would wait for the connection's I/O, which the serving thread takes again as soon
    // as it lets it go (libdbus does not hand it over in turn), and could wait for ever.
    dbus_connection_send(c_, s, nullptr);
    dbus_message_unref(s);
}

void ReproductorFalso::poner(const datos::Sonando& tema, const std::string& estado) {
    {
        // The inner block frees the mutex before anunciar, which takes it again through
        // agregar_propiedades.
        std::lock_guard<std::mutex> l(m_);
        tema_ = tema;
        estado_ = estado;
        malos_ = false;
    }
    anunciar();
}

void ReproductorFalso::pausar() {
    {
        std::lock_guard<std::mutex> l(m_);
        // `malos_` is left alone: pausing after metadatos_malos still sends the integer status,
        // and only poner brings back proper values.
        estado_ = "Paused";
    }
    anunciar();
}

void ReproductorFalso::metadatos_malos() {
    {
        std::lock_guard<std::mutex> l(m_);
        malos_ = true;
    }
    anunciar();
}

void ReproductorFalso::colgar() {
    // The connection and its name stay on the bus, but calls go unanswered, so a caller waits
    // until its own timeout.
    colgado_ = true;
}

void ReproductorFalso::servir() {
    while (!fin_) {
        if (colgado_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Waits at most 20 ms, which bounds how late `fin_` or `colgado_` is noticed. It returns
        // false once disconnected, and the thread then ends.
        if (!dbus_connection_read_write(c_, 20)) return;
        // One read can bring in several messages, so the queue is emptied before waiting again.
        while (DBusMessage* m = dbus_connection_pop_message(c_)) {
            DBusMessage* r = nullptr;
            if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "GetAll")) {
                r = dbus_message_new_method_return(m);
                DBusMessageIter it;
                dbus_message_iter_init_append(r, &it);
                agregar_propiedades(&it);
            } else if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                // An error reply spares the caller a wait for its timeout. Signals and other
                // messages that are not calls leave `r` null and get no answer.
                r = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "no");
            }
            if (r != nullptr) {
                dbus_connection_send(c_, r, nullptr);
                dbus_connection_flush(c_);
                dbus_message_unref(r);
            }
            dbus_message_unref(m);
        }
    }
}

}  // namespace prueba
