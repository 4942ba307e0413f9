// Where libjpeg keeps a whole image's DCT coefficients. Optimised Huffman tables need every
// coefficient before the first byte is written, so the encoder stores them all: 24 MB for a
// 2560 x 1600 image in 4:4:4. libjpeg takes that from malloc, in small pages, and faulting them
// in costs more than the DCT itself on a virtual machine; this puts those arrays in large-buffer
// storage (see memoria.hpp) through libjpeg's memory manager interface. The bytes written do
// not change: only where the coefficients live.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace imagen {

class CoeficientesJpeg {
  public:
    enum class Guardado {
        // Every row, for an encoder that reads them again in later passes.
        todas_las_filas,
        // Only the rows of the latest access, for an encoder whose later passes will not run:
        // one that only gathers the Huffman statistics (its first pass reads each row right
        // after writing it). Reading any other row is an error.
        fila_a_fila,
    };

    explicit CoeficientesJpeg(Guardado g = Guardado::todas_las_filas) : guardado_(g) {}
    CoeficientesJpeg(const CoeficientesJpeg&) = delete;
    CoeficientesJpeg& operator=(const CoeficientesJpeg&) = delete;
    ~CoeficientesJpeg();

    // Takes over `info`'s block arrays of BUFFER_GRANDE bytes or more; call it after
    // jpeg_create_compress and before jpeg_start_compress. `info` must not outlive this object
    // (its client_data points here).
    void instalar(jpeg_compress_struct& info);

  private:
    // One block array: its rows are consecutive in one buffer (row by row: the rows of one
    // access, and the first of them as last written).
    struct Arreglo {
        JDIMENSION bloques = 0, filas = 0, acceso = 0, escrita = 0;
        bool hay_escrita = false;
        bool a_cero = false;
        std::size_t bytes = 0;
        void* memoria = nullptr;  // large-buffer storage, or `pequena`'s
        std::vector<JCOEF> pequena;
        std::vector<JBLOCKROW> fila;

        ~Arreglo();
    };

    static jvirt_barray_ptr pedir(j_common_ptr info, int pool, boolean a_cero, JDIMENSION bloques,
                                  JDIMENSION filas, JDIMENSION acceso);
    static void realizar(j_common_ptr info);
    static JBLOCKARRAY acceder(j_common_ptr info, jvirt_barray_ptr p, JDIMENSION fila0,
                               JDIMENSION filas, boolean escribir);

    Guardado guardado_;
    jpeg_memory_mgr original_{};
    std::vector<std::unique_ptr<Arreglo>> arreglos_;
};

}  // namespace imagen
