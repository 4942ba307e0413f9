// The clock's replacement hook, for tests only: no product code includes this header.
#pragma once

#include <functional>

namespace reloj {

// A clock in place of the system's: `ahora` answers both readings (the time of day and the
// steady one), `dormir` stands for every wait.
struct Sustituto {
    std::function<double()> ahora;
    std::function<void(double)> dormir;
};

// Puts `s` in place for the whole process; a Sustituto with an empty member brings back the
// system's clock.
void sustituir(Sustituto s);

}  // namespace reloj
