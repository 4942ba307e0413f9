/*
 * Splits an instant into local calendar fields through the re-entrant localtime_r.
 */
#include "foundation/hora_local.hpp"

namespace hora_local {

std::tm desglosar(std::time_t instante) {
    std::tm tm{};
    localtime_r(&instante, &tm);
    return tm;
}

}  // namespace hora_local
