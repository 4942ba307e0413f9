// Splitting row ranges across threads for the heavy image kernels.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/paralelo.hpp"

// Hot loops get an AVX2 copy chosen at run time where the toolchain supports it (ELF ifuncs).
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define FONDALIA_VECTORIAL __attribute__((target_clones("avx2", "default")))
#else
#define FONDALIA_VECTORIAL
#endif

namespace imagen {

// Work below this many rows stays on the calling thread: a thread costs more than it saves.
inline constexpr int FILAS_MINIMAS_PARALELO = 64;

using paralelo::hilos_disponibles;
using paralelo::por_turnos;

// Runs f(y0, y1) over the range [0, filas), split across the machine's cores (up to four); a
// part gets at least `minimo` items.
template <class F>
void en_paralelo(int filas, F&& f, int minimo = FILAS_MINIMAS_PARALELO) {
    const int n = std::min(hilos_disponibles(), std::max(1, filas / std::max(1, minimo)));
    if (n <= 1) {
        f(0, filas);
        return;
    }
    std::vector<std::thread> hilos;
    const int paso = (filas + n - 1) / n;
    for (int i = 1; i < n; ++i) {
        const int a = i * paso, b = std::min(filas, a + paso);
        if (a < b) hilos.emplace_back([&f, a, b] { f(a, b); });
    }
    f(0, std::min(filas, paso));
    for (auto& h : hilos) h.join();
}

}  // namespace imagen
