/*
 * Loads libdbus-1 the first time dbus() is called and fills one table of function pointers that
 * the whole process shares. The result is all or nothing: the table is handed out only when each
 * symbol was found, and otherwise the stored reason is copied to the caller. The first attempt
 * settles the answer for good, and the library is not closed afterwards, so the pointers stay
 * valid until the process ends.
 */
#include "listening/linux/dbus_diferido.hpp"

#include <dlfcn.h>

#include <mutex>

namespace dbus_diferido {

namespace {

// F comes from the field passed in, whose type is taken from the libdbus headers. The compiler
// cannot check that `nombre` is the function that field stands for, so the two must be kept paired
// by hand.
template <class F>
bool tomar(void* lib, const char* nombre, F& destino, std::string& motivo) {
    destino = reinterpret_cast<F>(dlsym(lib, nombre));
    if (destino == nullptr) motivo = std::string("libdbus-1 sin ") + nombre;
    return destino != nullptr;
}

}  // namespace

const Dbus* dbus(std::string& motivo) {
    static Dbus d;
    static const Dbus* cargada = nullptr;
    static std::string fallo;
    static std::once_flag una;
    std::call_once(una, [] {
        // RTLD_NOW makes unresolved symbols fail here, with a reason, and not later in the middle
        // of a call.
        void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            const char* e = dlerror();
            fallo = std::string("no pude cargar libdbus-1: ") + (e ? e : "?");
            // A normal return still marks the flag as done, so the load is not tried again.
            return;
        }
        // The chain stops at the first symbol not found, so `fallo` names that one. The table is
        // then half filled, which is why `cargada` is set only after the whole chain.
        const bool bien =
            tomar(lib, "dbus_error_init", d.error_init, fallo) &&
            tomar(lib, "dbus_error_free", d.error_free, fallo) &&
            tomar(lib, "dbus_bus_get_private", d.bus_get_private, fallo) &&
            tomar(lib, "dbus_bus_add_match", d.bus_add_match, fallo) &&
            tomar(lib, "dbus_connection_set_exit_on_disconnect",
                  d.connection_set_exit_on_disconnect, fallo) &&
            tomar(lib, "dbus_connection_close", d.connection_close, fallo) &&
            tomar(lib, "dbus_connection_unref", d.connection_unref, fallo) &&
            tomar(lib, "dbus_connection_read_write", d.connection_read_write, fallo) &&
            tomar(lib, "dbus_connection_pop_message", d.connection_pop_message, fallo) &&
            tomar(lib, "dbus_connection_send_with_reply_and_block",
                  d.connection_send_with_reply_and_block, fallo) &&
            tomar(lib, "dbus_message_new_method_call", d.message_new_method_call, fallo) &&
            tomar(lib, "dbus_message_unref", d.message_unref, fallo) &&
            tomar(lib, "dbus_message_is_signal", d.message_is_signal, fallo) &&
            tomar(lib, "dbus_message_get_sender", d.message_get_sender, fallo) &&
            tomar(lib, "dbus_message_iter_init", d.message_iter_init, fallo) &&
            tomar(lib, "dbus_message_iter_init_append", d.message_iter_init_append, fallo) &&
            tomar(lib, "dbus_message_iter_append_basic", d.message_iter_append_basic, fallo) &&
            tomar(lib, "dbus_message_iter_get_arg_type", d.message_iter_get_arg_type, fallo) &&
            tomar(lib, "dbus_message_iter_get_element_type", d.message_iter_get_element_type,
                  fallo) &&
            tomar(lib, "dbus_message_iter_get_basic", d.message_iter_get_basic, fallo) &&
            tomar(lib, "dbus_message_iter_recurse", d.message_iter_recurse, fallo) &&
            tomar(lib, "dbus_message_iter_next", d.message_iter_next, fallo) &&
            tomar(lib, "dbus_message_iter_get_signature", d.message_iter_get_signature, fallo) &&
            tomar(lib, "dbus_free", d.free, fallo);
        if (bien) cargada = &d;
    });
    if (cargada == nullptr) motivo = fallo;
    return cargada;
}

}  // namespace dbus_diferido
