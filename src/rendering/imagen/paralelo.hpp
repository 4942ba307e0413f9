// Splitting row ranges across threads for the heavy image kernels.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Hot loops get an AVX2 copy chosen at run time where the toolchain supports it (ELF ifuncs).
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define FONDALIA_VECTORIAL __attribute__((target_clones("avx2", "default")))
#else
#define FONDALIA_VECTORIAL
#endif

namespace imagen {

// Work below this many rows stays on the calling thread: a thread costs more than it saves.
inline constexpr int FILAS_MINIMAS_PARALELO = 64;

inline int hilos_disponibles() {
    static const int n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    return n;
}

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

// Runs f(i) for every i in [0, n) across the machine's cores, each thread taking the next index
// when it finishes one: for items of uneven cost (covers, words of many sizes), where fixed
// halves would leave one core idle. f must not touch what another index touches.
template <class F>
void por_turnos(int n, F&& f) {
    const int hilos = std::min(hilos_disponibles(), n);
    if (hilos <= 1) {
        for (int i = 0; i < n; ++i) f(i);
        return;
    }
    std::atomic<int> siguiente{0};
    const auto trabajar = [&] {
        for (int i = siguiente++; i < n; i = siguiente++) f(i);
    };
    std::vector<std::thread> otros;
    for (int k = 1; k < hilos; ++k) otros.emplace_back(trabajar);
    trabajar();
    for (auto& h : otros) h.join();
}

}  // namespace imagen
