#include "rendering/imagen/codecs.hpp"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "foundation/archivos.hpp"
#include "rendering/imagen/jpeg_memoria.hpp"
#include "rendering/imagen/memoria.hpp"

namespace imagen {

namespace {

// libjpeg reports errors through a callback that must not return: jump back to the caller.
struct ErrorJpeg {
    // Must stay the first member: salir_jpeg receives a pointer to mgr and casts it to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf salto;
    char mensaje[JMSG_LENGTH_MAX];
};

// The text is formatted into the caller's own struct before jumping, because the codec object is
// destroyed before the message is used.
void salir_jpeg(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorJpeg*>(info->err);
    (*info->err->format_message)(info, e->mensaje);
    std::longjmp(e->salto, 1);
}

// Warnings (truncated or damaged data that libjpeg patches up) are counted, not printed.
void contar_aviso(j_common_ptr info, int nivel) {
    // Negative levels are warnings about corrupt data; trace messages, from 0 up, are ignored.
    // decodificar_jpeg reads the count when a complete image is demanded.
    if (nivel < 0) ++info->err->num_warnings;
}

// The sides are long long so that their product cannot overflow int before it is compared with the
// limit.
void exigir_tamano(long long ancho, long long alto) {
    if (ancho <= 0 || alto <= 0) throw ErrorImagen("imagen sin pixeles");
    if (ancho * alto > MAX_PIXELES)
        throw ErrorImagen("imagen demasiado grande (" + std::to_string(ancho) + "x" +
                          std::to_string(alto) + " pixeles)");
}

// With `entera`, an image that libjpeg had to patch up is rejected; without it, the patched pixels
// are returned.
Imagen decodificar_jpeg(std::string_view bytes, bool entera) {
    jpeg_decompress_struct info;
    ErrorJpeg err;
    // The handlers are installed before the decompressor is created, so that errors raised during
    // creation also reach salir_jpeg.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = salir_jpeg;
    err.mgr.emit_message = contar_aviso;
    // Everything with a destructor exists before setjmp, so a jump skips no destructor.
    Imagen img;
    std::vector<unsigned char> fila_cmyk;
    if (setjmp(err.salto)) {
        jpeg_destroy_decompress(&info);
        throw ErrorImagen(std::string("JPEG ilegible: ") + err.mensaje);
    }
    jpeg_create_decompress(&info);
    // libjpeg reads straight from `bytes`, which must stay alive until decoding ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const long long ancho = info.image_width, alto = info.image_height;
    // The size is checked from the header, before any pixel memory is reserved. The decompressor
    // is released first because exigir_tamano throws under these same conditions.
    if (ancho <= 0 || alto <= 0 || ancho * alto > MAX_PIXELES) {
        jpeg_destroy_decompress(&info);
        exigir_tamano(ancho, alto);
    }
    // libjpeg can turn YCCK into CMYK but not into RGB, so both kinds are requested as CMYK and
    // converted by hand below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    // The output dimensions and component count are read after jpeg_start_decompress, which
    // settles them.
    img.ancho = static_cast<int>(info.output_width);
    img.alto = static_cast<int>(info.output_height);
    img.modo = info.output_components == 1 ? Modo::L : Modo::RGB;
    img.px.resize(static_cast<std::size_t>(img.ancho) * img.alto * img.canales());
    if (cmyk) fila_cmyk.resize(static_cast<std::size_t>(img.ancho) * 4);
    const bool adobe_invertido = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        unsigned char* destino = img.fila(static_cast<int>(info.output_scanline));
        // A CMYK row has four bytes per pixel and the destination three, so it goes through a
        // scratch row; other rows are decoded in place.
        JSAMPROW fila = cmyk ? fila_cmyk.data() : destino;
        jpeg_read_scanlines(&info, &fila, 1);
        if (cmyk) {
            for (int x = 0; x < img.ancho; ++x) {
                // Files with the Adobe marker are taken as storing inverted ink, where 255 means
                // none; others are flipped to match. Each colour is then scaled by black: inks of
                // 55 cyan and 105 black become 200 and 150, and red is 200 * 150 / 255 = 117.
                int c[4];
                for (int k = 0; k < 4; ++k)
                    c[k] = adobe_invertido ? fila_cmyk[x * 4 + k] : 255 - fila_cmyk[x * 4 + k];
                for (int k = 0; k < 3; ++k)
                    destino[x * 3 + k] = static_cast<unsigned char>(c[k] * c[3] / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    // Counted after jpeg_finish_decompress, so warnings raised while finishing are included.
    const long avisos = err.mgr.num_warnings;
    jpeg_destroy_decompress(&info);
    if (entera && avisos > 0) throw ErrorImagen("JPEG incompleto o dañado");
    return img;
}

Imagen decodificar_png(std::string_view bytes) {
    png_image png;
    // The simplified libpng interface needs a zeroed struct with its version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        throw ErrorImagen(std::string("PNG ilegible: ") + png.message);
    // Only the header has been read so far, so an oversized image is refused before its pixels are
    // allocated.
    if (static_cast<long long>(png.width) * png.height > MAX_PIXELES || png.width == 0 ||
        png.height == 0) {
        png_image_free(&png);
        exigir_tamano(png.width, png.height);
    }
    Imagen img;
    const bool alfa = png.format & PNG_FORMAT_FLAG_ALPHA;
    const bool color = png.format & PNG_FORMAT_FLAG_COLOR;
    img.modo = alfa ? Modo::RGBA : color ? Modo::RGB : Modo::L;
    // Setting the format makes libpng convert to 8 bits per channel on reading. Palette images
    // become RGB or RGBA, and grey with alpha becomes RGBA, since no grey mode with alpha is used
    // here.
    png.format = alfa ? PNG_FORMAT_RGBA : color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    img.ancho = static_cast<int>(png.width);
    img.alto = static_cast<int>(png.height);
    img.px.resize(PNG_IMAGE_SIZE(png));
    // A stride of 0 means tightly packed rows, which matches the size given by PNG_IMAGE_SIZE.
    if (!png_image_finish_read(&png, nullptr, img.px.data(), 0, nullptr)) {
        const std::string m = png.message;
        png_image_free(&png);
        throw ErrorImagen("PNG ilegible: " + m);
    }
    return img;
}

// Every failure carries the system's reason (the errno of the call that failed): a full disk
// and a read-only one read differently.
void escribir(const std::filesystem::path& ruta, const std::string& bytes) {
    // errno is read when the lambda is called, so it must be called right after the failing step.
    // EIO fills in when the stream failed without setting a reason.
    const auto fallo = [&ruta] {
        const int error = errno ? errno : EIO;
        return ErrorImagen("no se pudo escribir " + archivos::texto_de(ruta) + " (" +
                           std::generic_category().message(error) + ")");
    };
    // Cleared so that a value left by some earlier call is not reported as the reason.
    errno = 0;
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    if (!f) throw fallo();
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw fallo();
    // Closing flushes what the stream still buffers. Done explicitly, its failure can be reported;
    // the destructor would hide it.
    f.close();
    if (!f) throw fallo();
}

}  // namespace

Imagen decodificar(std::string_view bytes, bool entera) {
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8)
        return decodificar_jpeg(bytes, entera);
    // `entera` is not passed on: it affects JPEG alone.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return decodificar_png(bytes);
    throw ErrorImagen("formato de imagen no reconocido");
}

Imagen leer(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw ErrorImagen("no se pudo abrir " + ruta.string());
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Decoding errors do not know the file, so its name is put in front. The opening error above
    // already carries the path.
    try {
        return decodificar(bytes);
    } catch (const ErrorImagen& e) {
        throw ErrorImagen(ruta.filename().string() + ": " + e.what());
    }
}

namespace {

// Encoded bytes gathered in memory (libjpeg's own growing buffer).
struct DestinoMemoria {
    // libjpeg allocates this buffer with malloc, hence std::free in the destructor, which also
    // runs when comprimir throws.
    unsigned char* buf = nullptr;
    unsigned long tam = 0;

    ~DestinoMemoria() { std::free(buf); }
    // libjpeg keeps the addresses of both members and sets their final values when compression
    // finishes, so the object must stay in place and be read only afterwards.
    void instalar(jpeg_compress_struct& info) { jpeg_mem_dest(&info, &buf, &tam); }
    ErrorImagen error(const char* mensaje) const {
        return ErrorImagen(std::string("error al codificar JPEG: ") + mensaje);
    }
};

// Encoded bytes written to a file through a small buffer as they come, so that no copy of the
// whole file is held in memory. A failed write stops the encoder and keeps the system's reason.
struct DestinoArchivo {
    // What libjpeg holds (info->dest), with the way back to this object.
    struct Gestor {
        // First member on purpose: libjpeg hands back a pointer to mgr, and de() casts it to
        // Gestor. The assertion below guarantees that both share one address.
        jpeg_destination_mgr mgr;
        DestinoArchivo* dueno;
    };
    static_assert(std::is_standard_layout_v<Gestor>);

    // Holds a pointer to its own object, so a DestinoArchivo must not be copied or moved.
    Gestor gestor{{}, this};
    const std::filesystem::path& ruta;
    std::ofstream f;
    int error_escritura = 0;
    unsigned char buf[1 << 16];

    explicit DestinoArchivo(const std::filesystem::path& r) : ruta(r) {
        errno = 0;
        f.open(ruta, std::ios::binary | std::ios::trunc);
        if (!f) throw error_de_sistema();
    }
    ErrorImagen error_de_sistema() const {
        // The error saved by volcar goes first, because later calls may have changed errno.
        const int e = error_escritura ? error_escritura : errno ? errno : EIO;
        return ErrorImagen("no se pudo escribir " + archivos::texto_de(ruta) + " (" +
                           std::generic_category().message(e) + ")");
    }
    ErrorImagen error(const char* mensaje) const {
        if (error_escritura) return error_de_sistema();
        return ErrorImagen(std::string("error al codificar JPEG: ") + mensaje);
    }
    // Writes the first `n` bytes of the buffer; on failure notes why and stops libjpeg.
    void volcar(j_compress_ptr info, std::size_t n) {
        errno = 0;
        f.write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(n));
        if (!f) {
            error_escritura = errno ? errno : EIO;
            // error_exit jumps to the setjmp in comprimir and does not come back, so the encoder
            // never continues after a lost block.
            info->err->msg_code = JERR_FILE_WRITE;
            (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
        }
    }
    static DestinoArchivo& de(j_compress_ptr info) {
        return *reinterpret_cast<Gestor*>(info->dest)->dueno;
    }
    void instalar(jpeg_compress_struct& info) {
        jpeg_destination_mgr& mgr = gestor.mgr;
        mgr.init_destination = [](j_compress_ptr i) {
            DestinoArchivo& d = de(i);
            d.gestor.mgr.next_output_byte = d.buf;
            d.gestor.mgr.free_in_buffer = sizeof d.buf;
        };
        mgr.empty_output_buffer = [](j_compress_ptr i) -> boolean {
            DestinoArchivo& d = de(i);
            d.volcar(i, sizeof d.buf);  // the whole buffer, whatever free_in_buffer says
            d.gestor.mgr.next_output_byte = d.buf;
            d.gestor.mgr.free_in_buffer = sizeof d.buf;
            // TRUE tells libjpeg that the buffer was emptied; FALSE would suspend compression.
            return TRUE;
        };
        mgr.term_destination = [](j_compress_ptr i) {
            DestinoArchivo& d = de(i);
            // Writes only the filled part: with 65000 bytes still free of 65536, the last 536 go
            // out.
            d.volcar(i, sizeof d.buf - d.gestor.mgr.free_in_buffer);
        };
        info.dest = &mgr;
    }
    // Call it after a successful comprimir, as the stream may hold bytes whose write can still
    // fail.
    void cerrar() {
        errno = 0;
        f.close();
        if (!f) throw error_de_sistema();
    }
};

// Rows between two hand-backs of an image's encoded rows.
constexpr int FILAS_POR_SOLTAR = 128;

// The settings every JPEG here is written with: `calidad`, 4:4:4 sampling, baseline.
void ajustar(jpeg_compress_struct& info, const Imagen& img, int calidad) {
    info.image_width = static_cast<JDIMENSION>(img.ancho);
    info.image_height = static_cast<JDIMENSION>(img.alto);
    info.input_components = img.canales();
    info.in_color_space = img.modo == Modo::L ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, calidad, TRUE);
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
}

void exigir_codificable(const Imagen& img) {
    if (img.modo != Modo::RGB && img.modo != Modo::L)
        throw ErrorImagen("JPEG solo admite imagenes grises o RGB");
    if (img.vacia()) throw ErrorImagen("imagen sin pixeles");
}

// The Huffman tables libjpeg makes for an image when it optimises them.
struct TablasOptimas {
    JHUFF_TBL dc[NUM_HUFF_TBLS];
    JHUFF_TBL ac[NUM_HUFF_TBLS];
    bool hay_dc[NUM_HUFF_TBLS] = {};
    bool hay_ac[NUM_HUFF_TBLS] = {};
};

// Watches the passes of a statistics-only compression: once the first pass is over, libjpeg has
// made its optimal tables; they are copied out and the compression is left (a jump, as libjpeg's
// error handling does), since what follows would only write bytes nobody wants.
struct Vigia {
    jpeg_progress_mgr mgr;
    TablasOptimas* tablas;
};
static_assert(std::is_standard_layout_v<Vigia>);

constexpr int SALTO_TABLAS_LISTAS = 2;

void vigilar(j_common_ptr comun) {
    if (comun->progress->completed_passes == 0) return;
    auto* info = reinterpret_cast<j_compress_ptr>(comun);
    TablasOptimas& t = *reinterpret_cast<Vigia*>(comun->progress)->tablas;
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
        if ((t.hay_dc[i] = info->dc_huff_tbl_ptrs[i] != nullptr))
            t.dc[i] = *info->dc_huff_tbl_ptrs[i];
        if ((t.hay_ac[i] = info->ac_huff_tbl_ptrs[i] != nullptr))
            t.ac[i] = *info->ac_huff_tbl_ptrs[i];
    }
    std::longjmp(reinterpret_cast<ErrorJpeg*>(comun->err)->salto, SALTO_TABLAS_LISTAS);
}

// Encoded bytes nobody reads.
struct Sumidero {
    jpeg_destination_mgr mgr{};
    unsigned char buf[4096];

    static void vaciar(j_compress_ptr info) {
        auto* yo = reinterpret_cast<Sumidero*>(info->dest);
        yo->mgr.next_output_byte = yo->buf;
        yo->mgr.free_in_buffer = sizeof yo->buf;
    }
    void instalar(jpeg_compress_struct& info) {
        mgr.init_destination = vaciar;
        mgr.empty_output_buffer = [](j_compress_ptr i) -> boolean {
            vaciar(i);
            return TRUE;
        };
        mgr.term_destination = [](j_compress_ptr) {};
        info.dest = &mgr;
    }
};
static_assert(std::is_standard_layout_v<Sumidero>);

// The optimal tables for `img` at `calidad`: a compression into nowhere that keeps one row of
// coefficients at a time (the first pass reads each row right after making it) and stops when
// the tables are made.
// The tables are written to the caller's `tablas`, not to a local of this function: the jump back
// would leave a local changed after setjmp indeterminate.
void tablas_optimas(const Imagen& img, int calidad, TablasOptimas& tablas) {
    exigir_codificable(img);
    jpeg_compress_struct info;
    ErrorJpeg err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = salir_jpeg;
    CoeficientesJpeg coeficientes(CoeficientesJpeg::Guardado::fila_a_fila);
    Vigia vigia{{}, &tablas};
    vigia.mgr.progress_monitor = vigilar;
    Sumidero sumidero;
    if (const int salto = setjmp(err.salto)) {
        jpeg_destroy_compress(&info);
        if (salto == SALTO_TABLAS_LISTAS) return;
        throw ErrorImagen(std::string("error al codificar JPEG: ") + err.mensaje);
    }
    jpeg_create_compress(&info);
    coeficientes.instalar(info);
    info.progress = &vigia.mgr;
    sumidero.instalar(info);
    ajustar(info, img, calidad);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW fila = const_cast<unsigned char*>(img.fila(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &fila, 1);
    }
    jpeg_finish_compress(&info);  // leaves through `vigilar` before writing the scan
    jpeg_destroy_compress(&info);
    throw ErrorImagen("error al codificar JPEG: no se hicieron las tablas de Huffman");
}
// Puts `t` in `destino` (allocating it if the defaults left none) to be written with the image.
void poner_tabla(jpeg_compress_struct& info, JHUFF_TBL*& destino, const JHUFF_TBL& t) {
    if (destino == nullptr) destino = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&info));
    std::memcpy(destino->bits, t.bits, sizeof t.bits);
    std::memcpy(destino->huffval, t.huffval, sizeof t.huffval);
    destino->sent_table = FALSE;
}

// Baseline JPEG at `calidad` with 4:4:4 sampling and optimised Huffman tables, into `destino`.
// Without `tablas` libjpeg optimises them itself, which makes it keep the whole image's
// coefficients between its two passes (24 MB at 2560 x 1600). With the tables `tablas_optimas`
// made for this same image, the encoder streams: the same bytes, and only the image in memory.
// With `soltar`, the memory of rows already read goes back to the system as encoding proceeds
// (their bytes become zero; nothing reads them again).
template <class Destino>
void comprimir(const Imagen& img, int calidad, Destino& destino, const TablasOptimas* tablas,
               bool soltar) {
    exigir_codificable(img);
    jpeg_compress_struct info;
    ErrorJpeg err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = salir_jpeg;
    CoeficientesJpeg coeficientes;
    if (setjmp(err.salto)) {
        jpeg_destroy_compress(&info);
        throw destino.error(err.mensaje);
    }
    jpeg_create_compress(&info);
    coeficientes.instalar(info);
    destino.instalar(info);
    ajustar(info, img, calidad);
    if (tablas) {
        for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
            if (tablas->hay_dc[i]) poner_tabla(info, info.dc_huff_tbl_ptrs[i], tablas->dc[i]);
            if (tablas->hay_ac[i]) poner_tabla(info, info.ac_huff_tbl_ptrs[i], tablas->ac[i]);
        }
    } else {
        info.optimize_coding = TRUE;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW fila = const_cast<unsigned char*>(img.fila(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &fila, 1);
        if (soltar && info.next_scanline % FILAS_POR_SOLTAR == 0 && img.px.size() >= BUFFER_GRANDE)
            soltar_paginas(const_cast<std::uint8_t*>(img.px.data()),
                           static_cast<std::size_t>(img.fila(static_cast<int>(info.next_scanline)) -
                                                    img.px.data()));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

}  // namespace

std::string codificar_jpeg(const Imagen& img, int calidad) {
    DestinoMemoria destino;
    comprimir(img, calidad, destino, nullptr, false);
    return std::string(reinterpret_cast<char*>(destino.buf), destino.tam);
}

std::string codificar_png(const Imagen& img) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(img.ancho);
    png.height = static_cast<png_uint_32>(img.alto);
    png.format = img.modo == Modo::L     ? PNG_FORMAT_GRAY
                 : img.modo == Modo::RGB ? PNG_FORMAT_RGB
                                         : PNG_FORMAT_RGBA;
    // The first call, without a buffer, only measures; the second writes, and the string is then
    // cut to the length actually used.
    png_alloc_size_t tam = 0;
    if (!png_image_write_to_memory(&png, nullptr, &tam, 0, img.px.data(), 0, nullptr))
        throw ErrorImagen(std::string("error al codificar PNG: ") + png.message);
    std::string out(tam, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &tam, 0, img.px.data(), 0, nullptr))
        throw ErrorImagen(std::string("error al codificar PNG: ") + png.message);
    out.resize(tam);
    return out;
}

void guardar_jpeg(const Imagen& img, const std::filesystem::path& ruta, int calidad) {
    DestinoArchivo destino(ruta);
    comprimir(img, calidad, destino, nullptr, false);
    destino.cerrar();
}

void guardar_jpeg(Imagen&& img, const std::filesystem::path& ruta, int calidad) {
    Imagen propia = std::move(img);
    TablasOptimas tablas;
    tablas_optimas(propia, calidad, tablas);
    DestinoArchivo destino(ruta);
    comprimir(propia, calidad, destino, &tablas, true);
    propia = Imagen{};
    destino.cerrar();
}

void guardar_png(const Imagen& img, const std::filesystem::path& ruta) {
    // The PNG is fully encoded before the file is opened, so an encoding error leaves an existing
    // file untouched.
    escribir(ruta, codificar_png(img));
}

}  // namespace imagen
