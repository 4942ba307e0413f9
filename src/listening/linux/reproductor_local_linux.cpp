// The players of the session bus (MPRIS): each owns a name "org.mpris.MediaPlayer2.*" and says
// what it plays through the properties of "org.mpris.MediaPlayer2.Player", announcing changes
// with PropertiesChanged; the bus announces players that come and go with NameOwnerChanged.
#include <chrono>
#include <map>
#include <stdexcept>
#include <vector>

#include "listening/linux/dbus_diferido.hpp"
#include "listening/reproductor_local.hpp"
#include "listening/reproductores.hpp"

namespace reproductor_local {

namespace {

using dbus_diferido::Dbus;
using reproductores::Valor;

// The final dot matters: it leaves out a name that is just "org.mpris.MediaPlayer2", which the
// arg0namespace rule in seguir_senales would let through.
constexpr std::string_view PREFIJO = "org.mpris.MediaPlayer2.";
// The match rule in seguir_senales repeats this path and the interface names as literals, so a
// change here has to be made there too.
constexpr const char* RUTA = "/org/mpris/MediaPlayer2";
constexpr const char* REPRODUCTOR = "org.mpris.MediaPlayer2.Player";
constexpr const char* PROPIEDADES = "org.freedesktop.DBus.Properties";
constexpr const char* BUS = "org.freedesktop.DBus";

// More artists than this in one list are not read (the metadata is garbage by then).
constexpr int MAXIMO_DE_TEXTOS = 64;

// Seconds of a monotonic clock, so setting the system time does not move what is due. Only
// differences between two readings mean anything, and session changes, the beat and the ticks all
// have to use this same clock.
double ahora_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The bus connection, this process's own, closed and released at the end.
struct Conexion {
    // Must be set before `c`, because the destructor goes through it to close the connection.
    const Dbus* d = nullptr;
    DBusConnection* c = nullptr;
    Conexion() = default;
    // A copy would close and release the same connection twice.
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;
    ~Conexion() {
        if (c != nullptr) {
            // libdbus wants a private connection closed before its last reference is dropped, so
            // the order of these two calls matters.
            d->connection_close(c);
            d->connection_unref(c);
        }
    }
};

// A message released at the end.
struct Mensaje {
    // Takes over one reference to the message, which may be null when a call failed; users test
    // `m` before reading.
    const Dbus* d;
    DBusMessage* m;
    Mensaje(const Dbus* d_, DBusMessage* m_) : d(d_), m(m_) {}
    Mensaje(const Mensaje&) = delete;
    Mensaje& operator=(const Mensaje&) = delete;
    ~Mensaje() {
        if (m != nullptr) d->message_unref(m);
    }
};

std::string texto_de_error(const Dbus* d, DBusError& e) {
    // Copied before error_free, which releases both strings. The error name stands in when there
    // is no message.
    std::string t = e.message != nullptr ? e.message : (e.name != nullptr ? e.name : "?");
    d->error_free(&e);
    return t;
}

bool abrir(Conexion& con, std::string& motivo) {
    con.d = dbus_diferido::dbus(motivo);
    if (con.d == nullptr) return false;
    DBusError e;
    con.d->error_init(&e);
    // A private connection, so that closing it in ~Conexion does not cut off other users of the
    // session bus in this process.
    con.c = con.d->bus_get_private(DBUS_BUS_SESSION, &e);
    if (con.c == nullptr) {
        motivo = "no hay bus de sesion (" + texto_de_error(con.d, e) + ")";
        return false;
    }
    // For bus connections libdbus by default ends the process when the bus goes away. With this
    // off, the loss shows up as a Disconnected message or a failed read, and escuchar can return a
    // reason.
    con.d->connection_set_exit_on_disconnect(con.c, FALSE);
    return true;
}

// A method call whose answer is waited for at most ESPERA_RESPUESTA_MS; nullptr and the reason
// in `motivo` when it fails or does not come.
DBusMessage* llamar(const Conexion& con, const std::string& destino, const char* ruta,
                    const char* interfaz, const char* metodo,
                    const std::vector<std::string>& argumentos, std::string& motivo) {
    const Dbus* d = con.d;
    // The request is released on leaving, whatever the outcome; the reply belongs to the caller,
    // who wraps it in a Mensaje.
    Mensaje pedido(d, d->message_new_method_call(destino.c_str(), ruta, interfaz, metodo));
    if (pedido.m == nullptr) {
        motivo = "sin memoria";
        return nullptr;
    }
    DBusMessageIter it;
    d->message_iter_init_append(pedido.m, &it);
    for (const auto& a : argumentos) {
        const char* s = a.c_str();
        // For a string, libdbus takes the address of the char pointer, not the pointer itself, and
        // copies the text into the message.
        d->message_iter_append_basic(&it, DBUS_TYPE_STRING, &s);
    }
    DBusError e;
    d->error_init(&e);
    // An error reply also comes back as nullptr, with its text in `e`. Signals that arrive during
    // the wait stay queued on the connection, and escuchar takes them out later.
    DBusMessage* r =
        d->connection_send_with_reply_and_block(con.c, pedido.m, ESPERA_RESPUESTA_MS, &e);
    if (r == nullptr) motivo = texto_de_error(d, e);
    return r;
}

// The iterator must be on a string: for another type, get_basic would write something other than a
// pointer into `s`. The characters belong to the message, so they are copied.
std::string texto(const Dbus* d, DBusMessageIter* it) {
    const char* s = nullptr;
    d->message_iter_get_basic(it, &s);
    return s != nullptr ? s : "";
}

// The iterator must be on an array. It is not advanced itself; only the inner one moves, and
// reading ends at the end of the array or at the limit.
std::vector<std::string> textos(const Dbus* d, DBusMessageIter* arreglo) {
    std::vector<std::string> r;
    DBusMessageIter sub;
    d->message_iter_recurse(arreglo, &sub);
    while (d->message_iter_get_arg_type(&sub) == DBUS_TYPE_STRING &&
           static_cast<int>(r.size()) < MAXIMO_DE_TEXTOS) {
        r.push_back(texto(d, &sub));
        d->message_iter_next(&sub);
    }
    return r;
}

// Reduces a D-Bus value to the forms the players' data needs: one text, or a list of texts. Of
// anything else only the type signature is kept, for the log; a 64-bit integer, for instance,
// gives "x". An empty array of strings still counts as a list, since its element type is known
// without elements.
Valor valor_de(const Dbus* d, DBusMessageIter* it) {
    Valor v;
    const int tipo = d->message_iter_get_arg_type(it);
    if (tipo == DBUS_TYPE_STRING) {
        v.tipo = Valor::Tipo::texto;
        v.textos = {texto(d, it)};
    } else if (tipo == DBUS_TYPE_ARRAY &&
               d->message_iter_get_element_type(it) == DBUS_TYPE_STRING) {
        v.tipo = Valor::Tipo::textos;
        v.textos = textos(d, it);
    } else {
        char* firma = d->message_iter_get_signature(it);
        v.firma = firma != nullptr ? firma : "?";
        // The signature is allocated by libdbus, so it has to go back through dbus_free.
        if (firma != nullptr) d->free(firma);
    }
    return v;
}

// Calls `cada(clave, valor)` for every entry of an a{sv} at `it`, the iterator inside the variant.
template <class F>
void por_cada_entrada(const Dbus* d, DBusMessageIter* it, F&& cada) {
    // A value that is not an array gives no entries and no error.
    if (d->message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY) return;
    DBusMessageIter entradas;
    d->message_iter_recurse(it, &entradas);
    while (d->message_iter_get_arg_type(&entradas) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter par;
        d->message_iter_recurse(&entradas, &par);
        if (d->message_iter_get_arg_type(&par) == DBUS_TYPE_STRING) {
            const std::string clave = texto(d, &par);
            d->message_iter_next(&par);
            if (d->message_iter_get_arg_type(&par) == DBUS_TYPE_VARIANT) {
                DBusMessageIter dentro;
                d->message_iter_recurse(&par, &dentro);
                // `dentro` lives only for this call, so `cada` must copy what it wants to keep.
                cada(clave, &dentro);
            }
        }
        // Outside the type checks, so an entry of an unexpected form is skipped and the loop still
        // moves on.
        d->message_iter_next(&entradas);
    }
}

// What a player's properties (all of them, or the changed ones) say.
struct Propiedades {
    // An empty optional means the property was not mentioned, which differs from mentioned with a
    // bad value: aplicar leaves the session's old value in the first case and replaces it in the
    // second.
    std::optional<Valor> estado;
    std::optional<reproductores::Metadatos> metadatos;
    bool metadatos_raros = false;
};

Propiedades leer_propiedades(const Dbus* d, DBusMessageIter* it) {
    Propiedades p;
    por_cada_entrada(d, it, [&](const std::string& clave, DBusMessageIter* valor) {
        if (clave == "PlaybackStatus") {
            p.estado = valor_de(d, valor);
        } else if (clave == "Metadata") {
            // Set before the type check, so malformed metadata still arrives as an empty map and
            // aplicar does not keep the previous track.
            p.metadatos.emplace();
            if (d->message_iter_get_arg_type(valor) != DBUS_TYPE_ARRAY ||
                d->message_iter_get_element_type(valor) != DBUS_TYPE_DICT_ENTRY) {
                p.metadatos_raros = true;
                return;
            }
            por_cada_entrada(d, valor, [&](const std::string& k, DBusMessageIter* v) {
                (*p.metadatos)[k] = valor_de(d, v);
            });
        }
    });
    return p;
}

struct Jugador {
    std::string dueno;  // the unique name that sends its signals
    reproductores::Sesion sesion;
    std::vector<std::string> avisos;  // the last ones logged, so a repeated fault is said once
};

// The known players and the last state read from each. listar fills the table at the start, then
// llego, se_fue and cambiaron keep it current from the bus signals; what is read from a player
// reaches its session through aplicar. It holds references to the connection and to the log
// callback, so both must outlive it.
class Jugadores {
  public:
    Jugadores(const Conexion& con, const Avisar& avisar) : con_(con), avisar_(avisar) {}

    std::vector<reproductores::Sesion> sesiones() const {
        std::vector<reproductores::Sesion> r;
        for (const auto& [nombre, j] : lista_) r.push_back(j.sesion);
        return r;
    }

    // Every player on the bus now.
    bool listar(std::string& motivo) {
        Mensaje r(con_.d, llamar(con_, BUS, "/org/freedesktop/DBus", BUS, "ListNames", {}, motivo));
        if (r.m == nullptr) return false;
        DBusMessageIter it;
        // A reply in another form counts as a bus without players, not as a failure.
        if (!con_.d->message_iter_init(r.m, &it) ||
            con_.d->message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
            return true;
        DBusMessageIter sub;
        con_.d->message_iter_recurse(&it, &sub);
        std::vector<std::string> nombres;
        while (con_.d->message_iter_get_arg_type(&sub) == DBUS_TYPE_STRING) {
            std::string n = texto(con_.d, &sub);
            if (n.rfind(PREFIJO, 0) == 0) nombres.push_back(std::move(n));
            con_.d->message_iter_next(&sub);
        }
        // Signals carry the sender's unique name, such as ":1.42", while ListNames gives the MPRIS
        // name, so the owner of each has to be asked for. The separate `fallo` keeps one vanished
        // player from leaving a reason in `motivo`.
        for (const auto& n : nombres) {
            std::string fallo;
            Mensaje dueno(con_.d, llamar(con_, BUS, "/org/freedesktop/DBus", BUS, "GetNameOwner",
                                         {n}, fallo));
            DBusMessageIter d_it;
            if (dueno.m == nullptr || !con_.d->message_iter_init(dueno.m, &d_it) ||
                con_.d->message_iter_get_arg_type(&d_it) != DBUS_TYPE_STRING)
                continue;  // gone in between
            llego(n, texto(con_.d, &d_it));
        }
        return true;
    }

    // A player appeared (or changed hands): its properties read afresh.
    void llego(const std::string& nombre, const std::string& dueno) {
        Jugador& j = lista_[nombre];
        j.dueno = dueno;
        j.sesion.nombre = nombre;
        // Comes after setting the owner and the name: the request goes to `dueno`, and the log
        // lines use the session's name.
        releer(j);
    }

    void se_fue(const std::string& nombre) { lista_.erase(nombre); }

    // PropertiesChanged from `remitente`: the changed values, then a fresh reading of the
    // invalidated ones we follow.
    void cambiaron(const std::string& remitente, DBusMessageIter* it) {
        // The signal carries three arguments in order: the interface, the changed properties and
        // the names of the invalidated ones. The iterator walks them once, so the steps below
        // cannot be reordered.
        const Dbus* d = con_.d;
        if (d->message_iter_get_arg_type(it) != DBUS_TYPE_STRING || texto(d, it) != REPRODUCTOR)
            return;
        d->message_iter_next(it);
        // Reading goes through inner iterators, so `it` is still on the dictionary afterwards and
        // one step takes it to the invalidated names.
        const Propiedades p = leer_propiedades(d, it);
        d->message_iter_next(it);
        bool releer_todo = false;
        if (d->message_iter_get_arg_type(it) == DBUS_TYPE_ARRAY) {
            for (const auto& n : textos(d, it))
                releer_todo = releer_todo || n == "PlaybackStatus" || n == "Metadata";
        }
        // The search doesn't stop at the first match, because one connection may own several
        // player names.
        for (auto& [nombre, j] : lista_) {
            if (j.dueno != remitente) continue;
            aplicar(j, p);
            // After aplicar, so that the full, fresher reading has the last word.
            if (releer_todo) releer(j);
        }
    }

  private:
    void releer(Jugador& j) {
        std::string motivo;
        // Waits in the calling thread, for at most ESPERA_RESPUESTA_MS.
        Mensaje r(con_.d,
                  llamar(con_, j.dueno, RUTA, PROPIEDADES, "GetAll", {REPRODUCTOR}, motivo));
        DBusMessageIter it;
        if (r.m == nullptr || !con_.d->message_iter_init(r.m, &it)) {
            avisar_("escucha: " + j.sesion.nombre + " no contesto (" + motivo + "), no lo cuento");
            return;
        }
        aplicar(j, leer_propiedades(con_.d, &it));
    }

    void aplicar(Jugador& j, const Propiedades& p) {
        auto& s = j.sesion;
        // Kept to tell at the end whether this update changed anything.
        const auto antes_estado = s.estado;
        const auto antes_tema = s.tema;
        std::vector<std::string> avisos;
        if (p.estado) {
            const Valor& v = *p.estado;
            // front() has an element here because valor_de puts exactly one in a value of type
            // text.
            const std::string e = v.tipo == Valor::Tipo::texto ? v.textos.front() : "";
            if (v.tipo != Valor::Tipo::texto)
                avisos.push_back("PlaybackStatus no es un texto (tipo " + v.firma + ")");
            // Whatever is neither "Playing" nor "Paused" counts as stopped, including "Stopped",
            // an unknown word and a value that is not text.
            s.estado = e == "Playing"  ? reproductores::Estado::sonando
                       : e == "Paused" ? reproductores::Estado::pausa
                                       : reproductores::Estado::parado;
        }
        if (p.metadatos_raros) avisos.push_back("Metadata no es un diccionario, lo ignoro");
        if (p.metadatos) s.tema = reproductores::leer_metadatos(*p.metadatos, avisos);
        // Compared with the last set logged: the same fault on ten updates in a row is said once,
        // but a faultless update in between empties the set, and the fault is then said again. An
        // update that brought neither property leaves the set alone.
        if ((p.estado || p.metadatos) && avisos != j.avisos) {
            for (const auto& a : avisos) avisar_("escucha: " + s.nombre + ": " + a);
            j.avisos = avisos;
        }
        // Stamped only on a real difference, so a repeated signal, or one about the volume, does
        // not make the session look newly changed.
        if (s.estado != antes_estado || s.tema != antes_tema) s.cambio = ahora_s();
    }

    const Conexion& con_;
    const Avisar& avisar_;
    std::map<std::string, Jugador> lista_;  // by the player's bus name
};

// Returns fewer than three when the message is shorter or has an argument that is not text, so
// callers check the size first.
std::vector<std::string> tres_textos(const Dbus* d, DBusMessage* m) {
    std::vector<std::string> r;
    DBusMessageIter it;
    if (!d->message_iter_init(m, &it)) return r;
    while (d->message_iter_get_arg_type(&it) == DBUS_TYPE_STRING && r.size() < 3) {
        r.push_back(texto(d, &it));
        d->message_iter_next(&it);
    }
    return r;
}

// Hands one received message to the players. False when it says the bus is gone.
bool atender(const Conexion& con, Jugadores& jugadores, DBusMessage* m) {
    const Dbus* d = con.d;
    // libdbus itself puts this message in the queue when the connection drops; it does not travel
    // over the bus and needs no match rule.
    if (d->message_is_signal(m, "org.freedesktop.DBus.Local", "Disconnected")) return false;
    if (d->message_is_signal(m, BUS, "NameOwnerChanged")) {
        const auto a = tres_textos(d, m);
        if (a.size() == 3 && a[0].rfind(PREFIJO, 0) == 0) {
            // The three texts are the name, its old owner and its new one. With ":1.42" and "" the
            // player has left; with "" and ":1.42" it has just arrived; with two owners it changed
            // hands and is read again.
            if (a[2].empty())
                jugadores.se_fue(a[0]);
            else
                jugadores.llego(a[0], a[2]);
        }
    } else if (d->message_is_signal(m, PROPIEDADES, "PropertiesChanged")) {
        const char* remitente = d->message_get_sender(m);
        DBusMessageIter it;
        if (remitente != nullptr && d->message_iter_init(m, &it))
            jugadores.cambiaron(remitente, &it);
    }
    return true;
}

// Must run before listar. A player that starts while the list is being read then leaves a queued
// signal, where the opposite order would miss it.
bool seguir_senales(const Conexion& con, std::string& motivo) {
    for (const char* regla :
         {"type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
          "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'",
          "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
          "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'"}) {
        DBusError e;
        con.d->error_init(&e);
        // Passing an error makes libdbus wait for the bus's answer, so a refused rule is known
        // here.
        con.d->bus_add_match(con.c, regla, &e);
        // libdbus sets the name on each error, so a null name means the rule was accepted.
        if (e.name != nullptr) {
            motivo = "el bus no me deja escuchar (" + texto_de_error(con.d, e) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

// Runs until something ends it: a text is the reason the bus could not be used or was lost, and
// nullopt means `paso` or `reloj.tic` returned false to stop. Both callbacks run in this thread,
// between readings of the bus, so messages wait while they work.
std::optional<std::string> escuchar(const Paso& paso, const Avisar& avisar, const Reloj& reloj) {
    Conexion con;
    std::string motivo;
    if (!abrir(con, motivo) || !seguir_senales(con, motivo)) return motivo;
    Jugadores jugadores(con, avisar);
    if (!jugadores.listar(motivo)) return motivo;
    reproductores::Compas compas;
    // Records what was already playing before the first signal, since a player in the middle of a
    // track may announce nothing for minutes.
    reproductores::anotar(compas, reproductores::lo_que_suena(jugadores.sesiones()), ahora_s());
    std::optional<double> proximo_tic;
    // The first tick is due at once, not after a full interval.
    if (reloj.tic) proximo_tic = ahora_s();
    for (;;) {
        // The queue is emptied before any waiting, because earlier blocking calls may have left
        // signals in it and connection_read_write watches the socket, not the queue.
        while (DBusMessage* m = con.d->connection_pop_message(con.c)) {
            const Mensaje recibido(con.d, m);
            if (!atender(con, jugadores, m)) return std::string("el bus se cerro");
            // Noted after each message and not once per batch, so that a short-lived state in
            // between also reaches `compas`.
            reproductores::anotar(compas, reproductores::lo_que_suena(jugadores.sesiones()),
                                  ahora_s());
        }
        const auto turno = reproductores::turno(compas, proximo_tic, ahora_s());
        if (turno.que == reproductores::Turno::Que::latido) {
            if (!reloj.tic()) return std::nullopt;
            // Counted from the end of the tick, so a slow one does not cause a burst: due at 100
            // and finished at 102 with an interval of 5, the next falls at 107.
            proximo_tic = ahora_s() + reloj.cada_s;
            continue;
        }
        if (turno.que == reproductores::Turno::Que::paso) {
            if (!paso(turno.toca)) return std::nullopt;
            // Back to the queue first, for whatever arrived while the step ran.
            continue;
        }
        // Blocked until the bus has something, or until what waits falls due.
        if (!con.d->connection_read_write(con.c, turno.espera_ms))
            return std::string("el bus se cerro");
    }
}

// A single snapshot: it lists the players, answers and closes the connection, so it needs no match
// rules. A bus that cannot be used raises here, where escuchar returns the reason.
std::optional<datos::Sonando> sonando(const Avisar& avisar) {
    Conexion con;
    std::string motivo;
    if (!abrir(con, motivo)) throw std::runtime_error(motivo);
    Jugadores jugadores(con, avisar);
    if (!jugadores.listar(motivo)) throw std::runtime_error(motivo);
    return reproductores::lo_que_suena(jugadores.sesiones());
}

}  // namespace reproductor_local
