// An instant as the local date and time of day, by the system's time-zone rules. Safe from any
// thread, unlike std::localtime, whose result lives in one buffer shared by the whole process.
#pragma once

#include <ctime>

namespace hora_local {

// The local calendar date and time of day of `instante` (seconds since the Unix epoch).
std::tm desglosar(std::time_t instante);

}  // namespace hora_local
