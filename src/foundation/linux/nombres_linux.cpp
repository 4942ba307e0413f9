#include "foundation/nombres.hpp"

namespace nombres {

// Linux file systems bound a name in bytes of its UTF-8 form.
Medida medida_del_sistema() {
    return Medida::bytes;
}

// A Linux path may be 4096 bytes long: only the name's own limit binds.
std::size_t limite_del_sistema() {
    return LIMITE;
}

}  // namespace nombres
