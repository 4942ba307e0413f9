/*
 * Replaces three entries of libjpeg's memory manager so that coefficient arrays can live in
 * storage owned by a CoeficientesJpeg. The calls run in libjpeg's order: a request records only
 * the dimensions, realisation allocates and builds the row pointers, and an access hands out
 * pointers into that table. The static callbacks find their object through client_data, and arrays
 * not taken over go on to the saved original functions. Buffers are freed with the object, not
 * with libjpeg's image pool.
 */
#include "rendering/imagen/jpeg_memoria.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

#include "rendering/imagen/memoria.hpp"

namespace imagen {

CoeficientesJpeg::Arreglo::~Arreglo() {
    // Smaller buffers belong to `pequena`, which frees them itself.
    if (bytes >= BUFFER_GRANDE) liberar_grande(memoria, bytes);
}

namespace {

CoeficientesJpeg& de(j_common_ptr info) {
    return *static_cast<CoeficientesJpeg*>(info->client_data);
}

[[noreturn]] void sin_memoria(j_common_ptr info) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    (*info->err->error_exit)(info);
    std::abort();  // error_exit does not return
}

[[noreturn]] void fallar_acceso(j_common_ptr info) {
    info->err->msg_code = JERR_BAD_VIRTUAL_ACCESS;
    (*info->err->error_exit)(info);
    std::abort();  // error_exit does not return
}

}  // namespace

CoeficientesJpeg::~CoeficientesJpeg() = default;

void CoeficientesJpeg::instalar(jpeg_compress_struct& info) {
    info.client_data = this;
    // Copied before the entries are replaced; otherwise the forwarding calls would come back to
    // these callbacks.
    original_ = *info.mem;
    info.mem->request_virt_barray = pedir;
    info.mem->realize_virt_arrays = realizar;
    info.mem->access_virt_barray = acceder;
}

jvirt_barray_ptr CoeficientesJpeg::pedir(j_common_ptr info, int pool, boolean a_cero,
                                         JDIMENSION bloques, JDIMENSION filas, JDIMENSION acceso) {
    CoeficientesJpeg& yo = de(info);
    const bool fila_a_fila = yo.guardado_ == Guardado::fila_a_fila;
    const JDIMENSION guardadas = fila_a_fila ? std::min(acceso, filas) : filas;
    const std::size_t bytes = std::size_t{bloques} * guardadas * sizeof(JBLOCK);
    // With all rows kept, 320 x 200 blocks of 128 bytes make 8,192,000 bytes and are taken over,
    // while anything under 1 MiB stays with libjpeg. Row by row takes every image-pool array,
    // whatever its size.
    if (pool != JPOOL_IMAGE || (!fila_a_fila && bytes < BUFFER_GRANDE))
        return yo.original_.request_virt_barray(info, pool, a_cero, bloques, filas, acceso);
    bool falta = false;
    try {
        auto a = std::make_unique<Arreglo>();
        a->bloques = bloques, a->filas = filas, a->acceso = guardadas;
        a->a_cero = a_cero != FALSE, a->bytes = bytes;
        yo.arreglos_.push_back(std::move(a));
    } catch (const std::bad_alloc&) {
        falta = true;
    }
    // Raised outside the handler because error_exit may leave by longjmp, which must not jump out
    // of a live catch block.
    if (falta) sin_memoria(info);
    // The handle is really the Arreglo's address, stable while the vector grows because each one
    // is held by pointer.
    return reinterpret_cast<jvirt_barray_ptr>(yo.arreglos_.back().get());
}

void CoeficientesJpeg::realizar(j_common_ptr info) {
    CoeficientesJpeg& yo = de(info);
    yo.original_.realize_virt_arrays(info);
    bool falta = false;
    try {
        for (auto& a : yo.arreglos_) {
            // Arrays realised by an earlier call keep their buffer and contents.
            if (a->memoria) continue;
            if (a->bytes >= BUFFER_GRANDE) {
                a->memoria = reservar_grande(a->bytes);
            } else {
                a->pequena.resize(a->bytes / sizeof(JCOEF));
                a->memoria = a->pequena.data();
            }
            if (a->a_cero) std::memset(a->memoria, 0, a->bytes);
            a->fila.resize(a->acceso);
            auto* bloque = static_cast<JBLOCK*>(a->memoria);
            for (JDIMENSION y = 0; y < a->acceso; ++y)
                a->fila[y] = bloque + std::size_t{y} * a->bloques;
        }
    } catch (const std::bad_alloc&) {
        falta = true;
    }
    if (falta) sin_memoria(info);
}

JBLOCKARRAY CoeficientesJpeg::acceder(j_common_ptr info, jvirt_barray_ptr p, JDIMENSION fila0,
                                      JDIMENSION filas, boolean escribir) {
    CoeficientesJpeg& yo = de(info);
    const auto propio = std::find_if(yo.arreglos_.begin(), yo.arreglos_.end(), [p](const auto& a) {
        return reinterpret_cast<jvirt_barray_ptr>(a.get()) == p;
    });
    if (propio == yo.arreglos_.end())
        return yo.original_.access_virt_barray(info, p, fila0, filas, escribir);
    Arreglo& a = **propio;
    bool mal = fila0 + filas > a.filas || !a.memoria;
    if (yo.guardado_ == Guardado::todas_las_filas) {
        if (mal) fallar_acceso(info);
        return a.fila.data() + fila0;
    }
    // Row by row: a write takes the one buffer; a read must be of the rows written last.
    mal = mal || filas > a.acceso || (!escribir && (!a.hay_escrita || fila0 != a.escrita));
    if (mal) fallar_acceso(info);
    if (escribir) a.escrita = fila0, a.hay_escrita = true;
    // Entry 0 stands for row `fila0` here, whichever row that is.
    return a.fila.data();
}

}  // namespace imagen
