// Large buffers as anonymous mappings aligned to 2 MiB and marked for transparent huge pages, so
// that the kernel fills them a large page per fault instead of 512 small ones. Their length is
// rounded up to whole large pages: a partial large page at the end would be left to small ones.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "rendering/imagen/memoria.hpp"

namespace imagen {

namespace {

constexpr std::size_t PAGINA_GRANDE = std::size_t{2} << 20;

std::size_t redondeado(std::size_t bytes) {
    return (bytes + PAGINA_GRANDE - 1) / PAGINA_GRANDE * PAGINA_GRANDE;
}

}  // namespace

void* reservar_grande(std::size_t bytes) {
    const std::size_t largo = redondeado(bytes);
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

void liberar_grande(void* p, std::size_t bytes) noexcept {
    if (p) munmap(p, redondeado(bytes));
}

void soltar_paginas(void* p, std::size_t bytes) noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t inicio = (a + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1);
    const std::uintptr_t fin = (a + bytes) & ~(PAGINA_GRANDE - 1);
    if (inicio < fin) madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_DONTNEED);
}

}  // namespace imagen
