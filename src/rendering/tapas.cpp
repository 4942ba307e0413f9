// Names of covers and wallpapers, and the cover cache: the file a cache key names, and the
// download that fills it. The only file of the composer that talks to the network.
#include <stdexcept>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/archivos.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "net/http.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"

namespace generar_fondos {

std::string normalizar(std::string_view s) {
    return texto::normalizar(s);
}

std::string nombre_archivo(std::string_view artista, std::string_view album) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(std::string(artista) + " - " + std::string(album));
    if (U_SUCCESS(err)) u = nfkd->normalize(u, err);
    std::u32string limpio;
    bool blanco = false;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (u_getCombiningClass(c) != 0) continue;
        if (std::u32string_view(U"<>:\"/\\|?*").find(static_cast<char32_t>(c)) !=
            std::u32string_view::npos)
            continue;
        if (u_isUWhiteSpace(c) || (c >= 0x1C && c <= 0x1F)) {
            blanco = true;
            continue;
        }
        if (c < 0x20) continue;  // other control characters: Windows refuses them too
        if (blanco && !limpio.empty()) limpio += U' ';
        blanco = false;
        limpio += static_cast<char32_t>(c);
    }
    if (limpio.size() > 120) limpio.resize(120);
    icu::UnicodeString r = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(limpio.data()), static_cast<int32_t>(limpio.size()));
    std::string out;
    r.toUTF8String(out);
    return out + ".jpg";
}

namespace {

// A cache key becomes a file name in the cover folder: characters that could leave the folder
// or that file systems refuse are percent-escaped, and so is a leading dot.
std::string archivo_de_clave(const std::string& clave) {
    std::string out;
    for (std::size_t i = 0; i < clave.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(clave[i]);
        if (c < 0x20 ||
            std::string_view("<>:\"/\\|?*%").find(static_cast<char>(c)) != std::string_view::npos ||
            (i == 0 && c == '.')) {
            static const char* HEX = "0123456789ABCDEF";
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ".jpg";
}

// A cached cover is used when it is above 8000 bytes (smaller files are placeholders) and
// decodes whole: a file an older version kept without checking (cut short, a page, a giant
// header) counts as missing and is fetched again instead of breaking that album for good.
bool tapa_usable(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) ||
        std::filesystem::file_size(ruta, ec) <= 8000 || ec)
        return false;
    const std::optional<std::string> bytes = archivos::leer_bytes(ruta);
    if (!bytes) return false;
    try {
        imagen::decodificar(*bytes, /*entera=*/true);
        return true;
    } catch (const imagen::ErrorImagen&) {
        return false;
    }
}

}  // namespace

std::filesystem::path bajar_tapa(const std::string& url, const std::string& clave) {
    const std::filesystem::path ruta = rutas::CACHE_TAPAS() / archivo_de_clave(clave);
    if (tapa_usable(ruta)) return ruta;
    http::Opciones op;
    op.cabeceras = {{"User-Agent", http::AGENTE_DESCARGAS}};
    op.tiempo_s = 30;
    op.seguir_redirecciones = true;
    op.limite_bytes = http::LIMITE_IMAGEN;
    const http::Respuesta r = http::get(url, {}, op);
    http::exigir_ok(r);
    // Kept only once it decodes whole within the pixel limit: a page served in its place, a
    // file cut short (drawn half grey) or a header announcing a giant image would otherwise stay
    // in the cache and break that album for good. A failed download is asked again next time.
    try {
        imagen::decodificar(r.cuerpo, /*entera=*/true);
    } catch (const imagen::ErrorImagen& e) {
        throw imagen::ErrorImagen("la tapa bajada no es una imagen entera (" +
                                  std::string(e.what()) + "): " + url);
    }
    archivos::crear_carpetas(ruta.parent_path());
    archivos::escribir(ruta, r.cuerpo);
    return ruta;
}

}  // namespace generar_fondos
