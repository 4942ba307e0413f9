// libdbus-1 opened on first use instead of at program start: an engine pass that never listens
// to the players loads nothing of it, and a system without it only loses the listener.
#pragma once

#include <dbus/dbus.h>

#include <string>

namespace dbus_diferido {

// The few entry points the listener uses.
struct Dbus {
    decltype(&::dbus_error_init) error_init = nullptr;
    decltype(&::dbus_error_free) error_free = nullptr;
    decltype(&::dbus_bus_get_private) bus_get_private = nullptr;
    decltype(&::dbus_bus_add_match) bus_add_match = nullptr;
    decltype(&::dbus_connection_set_exit_on_disconnect) connection_set_exit_on_disconnect = nullptr;
    decltype(&::dbus_connection_close) connection_close = nullptr;
    decltype(&::dbus_connection_unref) connection_unref = nullptr;
    decltype(&::dbus_connection_read_write) connection_read_write = nullptr;
    decltype(&::dbus_connection_pop_message) connection_pop_message = nullptr;
    decltype(&::dbus_connection_send_with_reply_and_block) connection_send_with_reply_and_block =
        nullptr;
    decltype(&::dbus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&::dbus_message_unref) message_unref = nullptr;
    decltype(&::dbus_message_is_signal) message_is_signal = nullptr;
    decltype(&::dbus_message_get_sender) message_get_sender = nullptr;
    decltype(&::dbus_message_iter_init) message_iter_init = nullptr;
    decltype(&::dbus_message_iter_init_append) message_iter_init_append = nullptr;
    decltype(&::dbus_message_iter_append_basic) message_iter_append_basic = nullptr;
    decltype(&::dbus_message_iter_get_arg_type) message_iter_get_arg_type = nullptr;
    decltype(&::dbus_message_iter_get_element_type) message_iter_get_element_type = nullptr;
    decltype(&::dbus_message_iter_get_basic) message_iter_get_basic = nullptr;
    decltype(&::dbus_message_iter_recurse) message_iter_recurse = nullptr;
    decltype(&::dbus_message_iter_next) message_iter_next = nullptr;
    decltype(&::dbus_message_iter_get_signature) message_iter_get_signature = nullptr;
    decltype(&::dbus_free) free = nullptr;
};

// The library, or nullptr with the reason in `motivo` when it cannot be opened (then every
// later call gives the same answer).
const Dbus* dbus(std::string& motivo);

}  // namespace dbus_diferido
