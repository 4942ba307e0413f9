// Storage for large pixel buffers. A 2560 x 1600 canvas is 12 MB: taken from the system in
// ordinary 4 KiB pages it costs three thousand page faults the first time it is written, and on
// a virtual machine each fault is several microseconds. Where the system can back a buffer with
// large pages it does so here; elsewhere this is plain heap memory.
#pragma once

#include <cstddef>

namespace imagen {

// Buffers of at least this many bytes come from `reservar_grande`.
inline constexpr std::size_t BUFFER_GRANDE = std::size_t{1} << 20;

// `bytes` bytes, aligned for any pixel type; throws std::bad_alloc when there is no memory.
void* reservar_grande(std::size_t bytes);
// Gives back what `reservar_grande(bytes)` returned, with the same `bytes`.
void liberar_grande(void* p, std::size_t bytes) noexcept;
// Returns to the system the memory of the whole large pages inside [p, p + bytes) of such a
// buffer, which stays usable: those bytes read as zero afterwards. Where pages cannot be given
// back separately this does nothing.
void soltar_paginas(void* p, std::size_t bytes) noexcept;

}  // namespace imagen
