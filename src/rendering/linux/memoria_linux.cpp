// Large buffers as anonymous mappings aligned to 2 MiB and marked for transparent huge pages, so
// that the kernel fills them a large page per fault instead of 512 small ones. Their length is
// rounded up to whole large pages: a partial large page at the end would be left to small ones.
// Given-back mappings are kept for the next buffers, up to a bound, as the heap keeps freed
// memory: a wallpaper after the first one then takes no faults, no zeroing and no unmapping
// (which interrupts every core that ran the pixel threads).
#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "rendering/imagen/memoria.hpp"

namespace imagen {

namespace {

constexpr std::size_t PAGINA_GRANDE = std::size_t{2} << 20;
// Mappings kept for reuse at most: a canvas and most of its encoder's arrays, about what the heap
// keeps of freed memory by itself.
constexpr std::size_t GUARDADO_MAXIMO = std::size_t{32} << 20;

std::size_t redondeado(std::size_t bytes) {
    return (bytes + PAGINA_GRANDE - 1) / PAGINA_GRANDE * PAGINA_GRANDE;
}

struct Mapa {
    void* p;
    std::size_t largo;
};

struct Guardados {
    std::mutex m;
    std::vector<Mapa> mapas;
    std::size_t total = 0;
};

Guardados& guardados() {
    static Guardados* g = new Guardados;  // never destroyed: buffers may outlive static objects
    return *g;
}

void* mapear(std::size_t largo) {
    // One large page more than needed, so that an aligned start exists; the ends are unmapped.
    void* m = mmap(nullptr, largo + PAGINA_GRANDE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t inicio = (base + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1);
    if (inicio > base) munmap(m, inicio - base);
    const std::uintptr_t fin = inicio + largo, fin_mapa = base + largo + PAGINA_GRANDE;
    if (fin_mapa > fin) munmap(reinterpret_cast<void*>(fin), fin_mapa - fin);
    void* p = reinterpret_cast<void*>(inicio);
    // Only advice: without huge pages the mapping still works with small ones.
    madvise(p, largo, MADV_HUGEPAGE);
    return p;
}

}  // namespace

void* reservar_grande(std::size_t bytes) {
    const std::size_t largo = redondeado(bytes);
    {
        Guardados& g = guardados();
        std::lock_guard<std::mutex> l(g.m);
        for (std::size_t i = 0; i < g.mapas.size(); ++i)
            if (g.mapas[i].largo == largo) {
                void* p = g.mapas[i].p;
                g.total -= largo;
                g.mapas.erase(g.mapas.begin() + static_cast<std::ptrdiff_t>(i));
                return p;
            }
    }
    return mapear(largo);
}

void liberar_grande(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    const std::size_t largo = redondeado(bytes);
    Guardados& g = guardados();
    {
        std::lock_guard<std::mutex> l(g.m);
        if (g.total + largo <= GUARDADO_MAXIMO) {
            try {
                g.mapas.push_back({p, largo});
                g.total += largo;
                return;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    munmap(p, largo);
}

}  // namespace imagen
