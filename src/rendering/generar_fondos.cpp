// Typeface sets, content area, letter-spaced text, accent colour, names and the cover cache.
#include "rendering/generar_fondos.hpp"

#include <mutex>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/idiomas.hpp"
#include "foundation/rutas.hpp"
#include "foundation/texto.hpp"
#include "net/http.hpp"
#include "rendering/imagen/cuantizar.hpp"
#include "rendering/imagen/remuestreo.hpp"

namespace generar_fondos {

namespace {

// Process-wide rendering state (see the header).
struct Estado {
    ArchivoFuente light, serif_i, reg, semi;
    Area area = AREA_DE_FABRICA;
};

Estado& estado() {
    // Runs once, on first use, so the typefaces are set even before aplicar_juego is called. The
    // lookup is not tested for null: JUEGOS() must hold a set named POR_DEFECTO.
    static Estado e = [] {
        Estado s;
        const Juego& j = *buscar_juego(JUEGOS(), POR_DEFECTO);
        s.light = j.nombre, s.serif_i = j.album, s.reg = j.pie, s.semi = j.sopa;
        return s;
    }();
    return e;
}

}  // namespace

// The result points into `lista`, so the list must outlive it. With repeated names the first one
// wins.
const Juego* buscar_juego(const std::vector<JuegoNombrado>& lista, std::string_view nombre) {
    for (const auto& [n, j] : lista)
        if (n == nombre) return &j;
    return nullptr;
}

void aplicar_juego(std::string_view nombre, std::string_view idioma) {
    std::string elegido(nombre.empty() ? POR_DEFECTO : nombre);
    const Juego* juego = buscar_juego(JUEGOS(), elegido);
    // The name is replaced along with the set, because the SIN_CIRILICO test below must see the
    // set really in use, not the unknown name.
    if (!juego) elegido = POR_DEFECTO, juego = buscar_juego(JUEGOS(), POR_DEFECTO);
    if (!idioma.empty()) {
        const std::string_view escritura = idiomas::escritura_de(idioma);
        // A set made for the script beats the user's choice, and the Cyrillic and Greek test runs
        // only when there is none. With a Greek interface, "editorial" gives way to the default
        // set while "titular" stays.
        if (const Juego* forzado = buscar_juego(POR_ESCRITURA(), escritura)) {
            juego = forzado;
        } else if ((escritura == "cirilico" || escritura == "griego") &&
                   std::find(SIN_CIRILICO.begin(), SIN_CIRILICO.end(), elegido) !=
                       SIN_CIRILICO.end()) {
            juego = buscar_juego(JUEGOS(), POR_DEFECTO);
        }
    }
    Estado& e = estado();
    e.light = juego->nombre, e.serif_i = juego->album, e.reg = juego->pie, e.semi = juego->sopa;
}

const ArchivoFuente& F_LIGHT() {
    return estado().light;
}
const ArchivoFuente& F_SERIF_I() {
    return estado().serif_i;
}
const ArchivoFuente& F_REG() {
    return estado().reg;
}
const ArchivoFuente& F_SEMI() {
    return estado().semi;
}

imagen::Fuente cargar_fuente(const ArchivoFuente& archivo, int tam) {
    static std::once_flag respaldos;
    // The fallback faces are registered before the first font loaded through here. If registering
    // throws, the flag stays unset and the next call tries again.
    std::call_once(respaldos, [] { imagen::fijar_respaldos(RESPALDOS()); });
    return imagen::Fuente::cargar(archivo.ruta, tam, archivo.cara);
}

// ---- Content area ----

const Area& AREA() {
    return estado().area;
}

void aplicar_area() {
    estado().area = AREA_DE_FABRICA;
}

void aplicar_area(const Config& cfg) {
    Area& a = estado().area;
    // Reset first, so that each early return below leaves the factory area and not the one from an
    // earlier record.
    a = AREA_DE_FABRICA;
    if (!cfg.is_object() || !cfg.contains("area")) return;
    const auto& v = cfg["area"];
    if (!v.is_array() || v.size() != 4) return;
    for (const auto& x : v)
        if (!x.is_number()) return;
    const Area nueva{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(),
                     v[3].get<double>()};
    // The comparisons are strict: 0.5, 0.1, 0.5, 0.9 has no width and leaves the factory area in
    // place.
    if (nueva.x1 > nueva.x0 && nueva.y1 > nueva.y0) a = nueva;
}

AreaPx area_px() {
    const Area& a = AREA();
    // The factory area gives 547, 120, 2501, 1340: 0.214 * 2560 is 547.84 and loses its fraction.
    return {static_cast<int>(a.x0 * W), static_cast<int>(a.y0 * H), static_cast<int>(a.x1 * W),
            static_cast<int>(a.y1 * H)};
}

double escala_area() {
    const AreaPx p = area_px();
    const double rw = AREA_REFERENCIA.x1 - AREA_REFERENCIA.x0,
                 rh = AREA_REFERENCIA.y1 - AREA_REFERENCIA.y0;
    // The smaller ratio wins, so the layout fits both ways without distortion. The factory area is
    // 1954 x 1220 pixels, so width decides: 1954 / 2065, about 0.946, against 1 for the height.
    return std::min((p.x1 - p.x0) / rw, (p.y1 - p.y0) / rh);
}

std::pair<int, int> mover(double x, double y) {
    const AreaPx p = area_px();
    const double e = escala_area();
    const double cx = (AREA_REFERENCIA.x0 + AREA_REFERENCIA.x1) / 2.0;  // 1467.5
    const double cy = (AREA_REFERENCIA.y0 + AREA_REFERENCIA.y1) / 2.0;  // 730
    // Offsets from the reference centre are scaled and added to the area's centre. In the factory
    // area, (1467.5, 120) lands on (1524, 152): 730 - 610 * 0.946 is about 152.8, truncated.
    return {static_cast<int>((p.x0 + p.x1) / 2.0 + (x - cx) * e),
            static_cast<int>((p.y0 + p.y1) / 2.0 + (y - cy) * e)};
}

// ---- Letter-spaced text ----

std::vector<std::string> caracteres(std::string_view texto) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < texto.size();) {
        const unsigned char c = static_cast<unsigned char>(texto[i]);
        // The top bits of the first byte give the sequence length. A stray continuation byte or an
        // invalid lead counts as one byte, so the loop moves on whatever the input.
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 1;
        // A sequence broken off by the end of the text is shortened to the bytes that remain.
        n = std::min(n, texto.size() - i);
        out.emplace_back(texto.substr(i, n));
        i += n;
    }
    return out;
}

namespace {

std::vector<double> avances(const std::vector<std::string>& cs, const imagen::Fuente& fuente) {
    std::vector<double> a;
    a.reserve(cs.size());
    // Each character is measured alone, as dibujar_ls draws it, so pair kerning plays no part in
    // the widths.
    for (const auto& c : cs) a.push_back(fuente.avance(c));
    return a;
}

// ancho_ls of the first `n` characters, from their advances.
double ancho_prefijo(const std::vector<double>& a, std::size_t n, double ls) {
    // Without this test the unsigned n - 1 below would wrap round to a huge number.
    if (n == 0) return 0;
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += a[i];
    // Spacing goes between characters only: advances 10, 12 and 8 with ls 2 give 30 + 4 = 34.
    return s + ls * static_cast<double>(n - 1);
}

}  // namespace

double ancho_ls(std::string_view texto, const imagen::Fuente& fuente, double ls) {
    const auto cs = caracteres(texto);
    return ancho_prefijo(avances(cs, fuente), cs.size(), ls);
}

void dibujar_ls(imagen::Imagen& img, double x, double y, std::string_view texto,
                const imagen::Fuente& fuente, imagen::Color fill, double ls) {
    for (const auto& c : caracteres(texto)) {
        fuente.dibujar(img, x, y, c, fill);
        // The same step that ancho_ls adds up, so the measured width matches what is drawn.
        x += fuente.avance(c) + ls;
    }
}

imagen::Fuente encoger(std::string_view texto, const ArchivoFuente& fuente, int tam_ini,
                       int tam_min, double ls, double ancho_max) {
    // From 40 down to a minimum of 35 this tries 40, 38 and 36, then returns 35 unmeasured. The
    // text may therefore still be too wide, and a caller with a hard limit has to cut it with
    // recortar.
    for (int tam = tam_ini; tam > tam_min; tam -= 2) {
        imagen::Fuente f = cargar_fuente(fuente, tam);
        if (ancho_ls(texto, f, ls) <= ancho_max) return f;
    }
    return cargar_fuente(fuente, tam_min);
}

std::string recortar(std::string_view texto, const imagen::Fuente& fuente, double ls,
                     double ancho_max) {
    auto cs = caracteres(texto);
    std::vector<double> a = avances(cs, fuente);
    if (ancho_prefijo(a, cs.size(), ls) <= ancho_max) return std::string(texto);
    // "..." after n characters: their width, the dots' own width and the spacing between.
    const auto puntos = caracteres("...");
    std::vector<double> ap = avances(puntos, fuente);
    // The dots count as three more spaced characters, so a prefix of n characters (n > 0) carries
    // n + 2 gaps.
    auto ancho_con_puntos = [&](std::size_t n) {
        std::vector<double> todo(a.begin(), a.begin() + static_cast<long>(n));
        todo.insert(todo.end(), ap.begin(), ap.end());
        return ancho_prefijo(todo, todo.size(), ls);
    };
    std::size_t n = cs.size();
    // The full text is known not to fit, so at least one character goes. Zero is accepted without
    // measuring, which ends the search even when the dots alone are too wide.
    while (n > 0) {
        --n;
        if (n == 0 || ancho_con_puntos(n) <= ancho_max) break;
    }
    while (n > 0 && (cs[n - 1] == " " || cs[n - 1] == "," || cs[n - 1] == "-")) --n;
    // Trailing separators are gone by now: a cut that left "Luz, " gives "Luz..." and not "Luz,
    // ...".
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += cs[i];
    return out + "...";
}

std::vector<std::string> repartir_pie(const std::vector<std::string>& partes,
                                      const imagen::Fuente& fuente, double espaciado,
                                      double ancho_max) {
    static const std::string SEP = "   /   ";
    std::vector<std::string> mayus;
    // Upper-cased before measuring, since capitals have other widths than the letters they
    // replace.
    for (const auto& p : partes) mayus.push_back(texto::mayusculas(p));
    auto unir = [](const std::vector<std::string>& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? SEP : "") + v[i];
        return s;
    };
    std::vector<std::string> lineas;
    const std::string todo = unir(mayus);
    // With no parts the joined text is empty and measures 0, so a non-negative width yields one
    // empty line, not an empty list.
    if (ancho_ls(todo, fuente, espaciado) <= ancho_max) {
        lineas.push_back(todo);
    } else {
        std::vector<std::string> actual;
        for (const auto& p : mayus) {
            std::vector<std::string> prueba = actual;
            prueba.push_back(p);
            // A part too wide by itself still gets its own line, because an empty group is never
            // closed; the last loop cuts it. With parts of 60 and 50, a separator of 10 and a
            // limit of 100, the joined 120 is split into two lines.
            if (!actual.empty() && ancho_ls(unir(prueba), fuente, espaciado) > ancho_max) {
                lineas.push_back(unir(actual));
                actual = {p};
            } else {
                actual = std::move(prueba);
            }
        }
        // The loop stores a group only when the next part overflows it, so the last group is still
        // pending here.
        lineas.push_back(unir(actual));
    }
    for (auto& l : lineas) l = recortar(l, fuente, espaciado, ancho_max);
    return lineas;
}

// ---- Accent colour ----

namespace {

// The hue/lightness/saturation model and its inverse, components in 0..1.
void a_hls(double r, double g, double b, double& h, double& l, double& s) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mn + mx) / 2;
    // Greys have no hue, and the divisions below would be by zero.
    if (mn == mx) {
        h = s = 0;
        return;
    }
    s = l <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    const double rc = (mx - r) / (mx - mn), gc = (mx - g) / (mx - mn), bc = (mx - b) / (mx - mn);
    // The largest channel picks the base (0 for red, 2 for green, 4 for blue) in sixths of a turn.
    // Red can go negative: (1, 0, 0.5) gives -0.5, then -0.083 after the division, which the floor
    // step wraps to 0.917.
    h = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
    h /= 6;
    h -= std::floor(h);
}

double tono(double m1, double m2, double h) {
    // de_hls passes hues a third of a turn up or down, so they can leave 0..1; -0.1 becomes 0.9.
    h -= std::floor(h);
    if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
    if (h < 0.5) return m2;
    if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

void de_hls(double h, double l, double s, double& r, double& g, double& b) {
    if (s == 0) {
        r = g = b = l;
        return;
    }
    // m1 and m2 are the lowest and highest channel values, with l halfway between. Each channel
    // then reads the same curve a third of a turn apart.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
    r = tono(m1, m2, h + 1.0 / 3), g = tono(m1, m2, h), b = tono(m1, m2, h - 1.0 / 3);
}

}  // namespace

imagen::Color color_acento(const imagen::Imagen& tapa) {
    // An RGB cover is read where it is: a copy of a large cover costs more than the reduction.
    imagen::Imagen convertida;
    if (tapa.modo != imagen::Modo::RGB) convertida = imagen::convertir(tapa, imagen::Modo::RGB);
    const imagen::Imagen& rgb = tapa.modo == imagen::Modo::RGB ? tapa : convertida;
    // The 72 x 72 reduction has 5184 pixels, the divisor used below to turn a colour's count into
    // its share of the cover. Change both together.
    const auto paleta = imagen::median_cut(imagen::redimensionar(rgb, 72, 72), 16);
    imagen::Color mejor = imagen::rgb(200, 200, 200);
    // Lower than the formula below can give (its floor is -0.8), so the light grey above survives
    // only an empty palette.
    double puntos = -99;
    for (const auto& [c, n] : paleta) {
        const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        // Black has no largest channel to divide by and counts as unsaturated.
        const double s = mx ? double(mx - mn) / mx : 0;
        const double l = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255;
        // Saturation weighs most, so a small vivid area can beat a large dull one. Pure red on a
        // tenth of the cover scores 2.2 - 0.32 + 0.08 = 1.96; mid-grey on the other nine tenths
        // scores about 0.72.
        const double p = 2.2 * s - 1.6 * std::abs(l - 0.5) + 0.8 * double(n) / 5184;
        if (p > puntos) puntos = p, mejor = c;
    }
    double h, l, s, r, g, b;
    a_hls(mejor[0] / 255.0, mejor[1] / 255.0, mejor[2] / 255.0, h, l, s);
    // Only the hue is kept freely. A grey has hue 0 and its saturation is raised to 0.2, giving
    // channels 0.792, 0.688, 0.688 and so (201, 175, 175).
    de_hls(h, 0.74, std::clamp(s, 0.2, 0.55), r, g, b);
    return imagen::rgb(int(r * 255), int(g * 255), int(b * 255));
}

// ---- Names and the cover cache ----

std::string normalizar(std::string_view s) {
    return texto::normalizar(s);
}

std::string nombre_archivo(std::string_view artista, std::string_view album) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(std::string(artista) + " - " + std::string(album));
    // Decomposing splits "é" into "e" and a mark, which lets the loop drop the mark and keep the
    // letter.
    if (U_SUCCESS(err)) u = nfkd->normalize(u, err);
    std::u32string limpio;
    bool blanco = false;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (u_getCombiningClass(c) != 0) continue;
        if (std::u32string_view(U"<>:\"/\\|?*").find(static_cast<char32_t>(c)) !=
            std::u32string_view::npos)
            continue;
        // White space only raises a flag; the single space is written when the next kept character
        // arrives, which collapses runs and trims both ends. "AC/DC" with "Café  Live " becomes
        // "ACDC - Cafe Live.jpg". This test must precede the control-character one, which would
        // swallow tabs and line breaks without leaving a space.
        if (u_isUWhiteSpace(c) || (c >= 0x1C && c <= 0x1F)) {
            blanco = true;
            continue;
        }
        if (c < 0x20) continue;  // other control characters: Windows refuses them too
        if (blanco && !limpio.empty()) limpio += U' ';
        blanco = false;
        limpio += static_cast<char32_t>(c);
    }
    // The cut counts code points and comes before the extension is added, so ".jpg" is kept.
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
        // The percent sign is escaped too, so that two keys cannot meet in one name: "a/b" becomes
        // "a%2Fb", while a key spelled "a%2Fb" becomes "a%252Fb". Bytes of 0x80 and above pass
        // unchanged, which keeps UTF-8 names readable.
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

}  // namespace

std::filesystem::path bajar_tapa(const std::string& url, const std::string& clave) {
    const std::filesystem::path ruta = rutas::CACHE_TAPAS() / archivo_de_clave(clave);
    std::error_code ec;
    // With an error code, a missing file leads to the download and not to an exception. file_size
    // returns a huge value on failure, which would pass the size test, hence the check of `ec` at
    // the end.
    if (std::filesystem::is_regular_file(ruta, ec) && std::filesystem::file_size(ruta, ec) > 8000 &&
        !ec)
        return ruta;
    http::Opciones op;
    op.cabeceras = {{"User-Agent", http::AGENTE_DESCARGAS}};
    op.tiempo_s = 30;
    op.seguir_redirecciones = true;
    const http::Respuesta r = http::get(url, {}, op);
    // Checked before the disk is touched, so an error page is not stored as a cover.
    http::exigir_ok(r);
    // The error code is not read: if the folder cannot be made, opening the file below fails and
    // raises.
    std::filesystem::create_directories(ruta.parent_path(), ec);
    // Written beside and renamed, so that a failed write never leaves half a cover in place.
    const std::filesystem::path tmp = ruta.string() + ".tmp";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(r.cuerpo.data(), static_cast<std::streamsize>(r.cuerpo.size()));
        if (!f) throw std::runtime_error("no se pudo escribir " + tmp.string());
    }
    std::filesystem::rename(tmp, ruta);
    return ruta;
}

DatosFondo datos_de(const nlohmann::json& meta) {
    // Integers become text, so a year stored as 1997 reads "1997". A missing key, a fraction, a
    // null or a record that is not an object gives "", which the composer treats as absent.
    auto campo = [&](const char* k) {
        if (!meta.is_object()) return std::string();
        const auto it = meta.find(k);
        if (it == meta.end()) return std::string();
        if (it->is_string()) return it->get<std::string>();
        if (it->is_number_integer()) return std::to_string(it->get<long long>());
        return std::string();
    };
    // Filled by position, in the order DatosFondo declares its fields. They are all strings, so a
    // swapped pair would still compile.
    return {campo("artista"), campo("artista_pedido"), campo("album"),   campo("tema"),
            campo("anio"),    campo("paises"),         campo("etiqueta")};
}

}  // namespace generar_fondos
