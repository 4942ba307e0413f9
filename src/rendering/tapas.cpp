// Names of covers and wallpapers, and the cover cache: the file a cache key names, and the
// download that fills it. The only file of the composer that talks to the network.
#include <optional>
#include <stdexcept>
#include <utility>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "foundation/archivos.hpp"
#include "foundation/nombres.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "net/http.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"

namespace generar_fondos {

namespace fs = std::filesystem;

std::string normalizar(std::string_view s) {
    return texto::normalizar(s);
}

namespace {

bool prohibido_en_windows(UChar32 c) {
    return std::u32string_view(U"<>:\"/\\|?*").find(static_cast<char32_t>(c)) !=
           std::u32string_view::npos;
}

bool blanco(UChar32 c) {
    return u_isUWhiteSpace(c) || (c >= 0x1C && c <= 0x1F);
}

// Accents are folded where the letter stays the same letter without them (Latin, Greek,
// Cyrillic, and signs common to every script). In other scripts a mark is part of the letter:
// Japanese voiced marks (で is not て), Indic viramas, Thai tones, Hebrew and Arabic points stay.
bool acento_plegable(UScriptCode base) {
    return base == USCRIPT_LATIN || base == USCRIPT_GREEK || base == USCRIPT_CYRILLIC ||
           base == USCRIPT_COMMON || base == USCRIPT_INHERITED;
}

template <class Guardar>
void recorrer_nombre(const icu::UnicodeString& u, bool plegar_todo, Guardar&& guardar) {
    UScriptCode base = USCRIPT_COMMON;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (u_getCombiningClass(c) != 0) {
            if (plegar_todo || acento_plegable(base)) continue;
        } else {
            UErrorCode e = U_ZERO_ERROR;
            base = uscript_getScript(c, &e);
        }
        guardar(c);
    }
}

// "artist - title" as a file name's body: compatibility forms decomposed, accents folded as
// above and the rest composed again (a Hangul syllable is one character, not three jamo),
// characters Windows refuses and invisible ones (controls, bidirectional controls) removed,
// white space collapsed, ends trimmed.
std::string cuerpo_de_nombre(std::string_view texto) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())));
    if (U_SUCCESS(err)) u = nfkd->normalize(u, err);
    icu::UnicodeString limpio;
    bool hueco = false;
    recorrer_nombre(u, false, [&](UChar32 c) {
        if (prohibido_en_windows(c)) return;
        if (blanco(c)) {
            hueco = true;
            return;
        }
        if (!nombres::admisible(static_cast<char32_t>(c))) return;
        if (hueco && !limpio.isEmpty()) limpio.append(static_cast<UChar>(' '));
        hueco = false;
        limpio.append(c);
    });
    if (U_SUCCESS(err)) {
        UErrorCode e = U_ZERO_ERROR;
        icu::UnicodeString compuesto = nfc->normalize(limpio, e);
        if (U_SUCCESS(e)) limpio = std::move(compuesto);
    }
    std::string out;
    limpio.toUTF8String(out);
    return out;
}

// Most characters of a name's body; the stamp and the extension come on top.
constexpr std::size_t MAXIMO_CUERPO = 120;
// Most units of a stamp: a stamp is a few words; one made of a hand-written configuration value
// of any length must still leave the body room.
constexpr std::size_t MAXIMO_SELLO = 100;

}  // namespace

std::string nombre_archivo(std::string_view artista, std::string_view titulo,
                           std::string_view sello) {
    const std::string cuerpo = cuerpo_de_nombre(std::string(artista) + " - " + std::string(titulo));
    std::string cola = ".jpg";
    if (!sello.empty()) {
        const std::string s =
            nombres::cortar(cuerpo_de_nombre(sello), MAXIMO_SELLO, nombres::medida_del_sistema());
        cola = " [" + s + "]" + cola;
    }
    return nombres::acotar(cuerpo, cola, MAXIMO_CUERPO);
}

std::string nombre_archivo_previo(std::string_view artista, std::string_view titulo) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(std::string(artista) + " - " + std::string(titulo));
    if (U_SUCCESS(err)) u = nfkd->normalize(u, err);
    std::u32string limpio;
    bool hueco = false;
    recorrer_nombre(u, true, [&](UChar32 c) {
        if (prohibido_en_windows(c)) return;
        if (blanco(c)) {
            hueco = true;
            return;
        }
        if (c < 0x20) return;
        if (hueco && !limpio.empty()) limpio += U' ';
        hueco = false;
        limpio += static_cast<char32_t>(c);
    });
    // A name the older rule cut could have been another track's as well: not taken.
    if (limpio.size() > MAXIMO_CUERPO) return {};
    icu::UnicodeString r = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(limpio.data()), static_cast<int32_t>(limpio.size()));
    std::string out;
    r.toUTF8String(out);
    return out + ".jpg";
}

namespace {

// A cache key becomes a file name in the cover folder: characters that could leave the folder,
// that file systems refuse or that must not reach a name (controls, bidirectional controls) are
// percent-escaped, and so is a leading dot. A name that fits is the key itself, as it always
// was; a longer one is cut and keeps a hash of the whole key, so that two albums never share a
// file.
std::string archivo_de_clave(const std::string& clave) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (int32_t i = 0; i < static_cast<int32_t>(clave.size());) {
        const int32_t antes = i;
        UChar32 c = 0;
        U8_NEXT(clave.data(), i, static_cast<int32_t>(clave.size()), c);
        const bool escapar =
            c < 0x20 ||
            (c < 0x80 && std::string_view("<>:\"/\\|?*%").find(static_cast<char>(c)) !=
                             std::string_view::npos) ||
            (antes == 0 && c == '.') ||
            (c >= 0x7F && !nombres::admisible(static_cast<char32_t>(c)));
        for (int32_t k = antes; k < i; ++k) {
            const unsigned char b = static_cast<unsigned char>(clave[static_cast<std::size_t>(k)]);
            if (escapar) {
                out += '%';
                out += HEX[b >> 4];
                out += HEX[b & 15];
            } else {
                out += static_cast<char>(b);
            }
        }
    }
    return nombres::acotar(out, ".jpg");
}

// The name an older version gave the key, found where it was valid: the key escaped the same
// way, without any bound.
std::string archivo_de_clave_previo(const std::string& clave) {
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
// The pixels of that check are the ones the caller draws: the cover is decoded once.
std::optional<imagen::Imagen> tapa_usable(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec) ||
        std::filesystem::file_size(ruta, ec) <= 8000 || ec)
        return std::nullopt;
    const std::optional<std::string> bytes = archivos::leer_bytes(ruta);
    if (!bytes) return std::nullopt;
    try {
        return imagen::decodificar(*bytes, /*entera=*/true);
    } catch (const imagen::ErrorImagen&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Tapa> tapa_en_cache(const std::string& clave) {
    const std::string nombre = archivo_de_clave(clave);
    const std::filesystem::path ruta = rutas::CACHE_TAPAS() / fs::u8path(nombre);
    if (auto img = tapa_usable(ruta)) return Tapa{ruta, std::move(*img)};
    // A cover an older version cached under a valid name we no longer build (a key holding
    // invisible characters, now escaped) is taken over instead of fetched again. A device name
    // is never opened: on Windows it is the device.
    const std::string previo = archivo_de_clave_previo(clave);
    if (previo != nombre && !nombres::es_dispositivo(previo) &&
        nombres::largo(previo, nombres::medida_del_sistema()) <= nombres::LIMITE) {
        const std::filesystem::path antigua = rutas::CACHE_TAPAS() / fs::u8path(previo);
        std::error_code ec;
        if (auto img = tapa_usable(antigua)) {
            std::filesystem::rename(antigua, ruta, ec);
            if (!ec) return Tapa{ruta, std::move(*img)};
        }
    }
    return std::nullopt;
}

Tapa tener_tapa(const std::string& url, const std::string& clave) {
    if (auto t = tapa_en_cache(clave)) return std::move(*t);
    const std::filesystem::path ruta = rutas::CACHE_TAPAS() / fs::u8path(archivo_de_clave(clave));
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
    Tapa t{ruta, {}};
    try {
        t.imagen = imagen::decodificar(r.cuerpo, /*entera=*/true);
    } catch (const imagen::ErrorImagen& e) {
        throw imagen::ErrorImagen("la tapa bajada no es una imagen entera (" +
                                  std::string(e.what()) + "): " + url);
    }
    archivos::crear_carpetas(ruta.parent_path());
    archivos::escribir(ruta, r.cuerpo);
    return t;
}

std::filesystem::path bajar_tapa(const std::string& url, const std::string& clave) {
    return tener_tapa(url, clave).ruta;
}

}  // namespace generar_fondos
