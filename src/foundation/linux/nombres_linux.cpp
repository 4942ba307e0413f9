#include "foundation/nombres.hpp"

namespace nombres {

// Linux file systems bound a name in bytes of its UTF-8 form.
Medida medida_del_sistema() {
    return Medida::bytes;
}

}  // namespace nombres
