// Large buffers on Windows: the heap's (large pages there need a privilege users do not hold).
#include <new>

#include "rendering/imagen/memoria.hpp"

namespace imagen {

void* reservar_grande(std::size_t bytes) {
    return ::operator new(bytes);
}

void liberar_grande(void* p, std::size_t bytes) noexcept {
    ::operator delete(p, bytes);
}

void soltar_paginas(void*, std::size_t) noexcept {}

}  // namespace imagen
