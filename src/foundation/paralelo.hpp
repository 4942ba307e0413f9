// Spreading independent items over the machine's cores (up to four).
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace paralelo {

// How many threads heavy work spreads over: the machine's cores, at most four.
inline int hilos_disponibles() {
    static const int n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    return n;
}

// Runs f(i) for every i in [0, n) across the machine's cores, each thread taking the next index
// when it finishes one: for items of uneven cost, where fixed shares would leave a core idle.
// f must not touch what another index touches.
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

}  // namespace paralelo
