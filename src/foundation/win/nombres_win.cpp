#include "foundation/nombres.hpp"

namespace nombres {

// NTFS and the Windows path functions bound a name in UTF-16 units.
Medida medida_del_sistema() {
    return Medida::utf16;
}

}  // namespace nombres
