// The image hosts of the sample world: album covers and artist photos drawn on demand with the
// project's image library (a diagonal gradient in the album's colours, a few shapes placed by
// the album's number, and its initials), encoded as JPEG and kept for the next request.
#include <cmath>
#include <map>
#include <mutex>
#include <regex>

#include "foundation/texto.hpp"
#include "mundo/mundo_datos.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/tipografia.hpp"

namespace mundo {

namespace {

constexpr const char* LETRA = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

imagen::Color mezcla(imagen::Color a, imagen::Color b, double t) {
    auto c = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return imagen::rgb(c(a[0], b[0]), c(a[1], b[1]), c(a[2], b[2]));
}

void degradado(imagen::Imagen& img, imagen::Color a, imagen::Color b) {
    const double total = img.ancho + img.alto - 2.0;
    for (int y = 0; y < img.alto; ++y)
        for (int x = 0; x < img.ancho; ++x) {
            const imagen::Color c = mezcla(a, b, (x + y) / std::max(1.0, total));
            std::copy(c.begin(), c.begin() + 3, img.en(x, y));
        }
}

// The first letter of the first two words, or the first two characters of a name without
// blanks (CJK titles), in capitals; a letter with its marks, a flag or an emoji sequence counts
// as one.
std::string iniciales(const std::string& nombre) {
    const auto letras = generar_fondos::grafemas(nombre);
    std::string r;
    int cuenta = 0;
    bool inicio = true;
    for (const std::string& c : letras) {
        if (c == " ") {
            inicio = true;
            continue;
        }
        if (inicio && cuenta < 2) {
            r += c;
            ++cuenta;
        }
        inicio = false;
    }
    if (cuenta == 1 && letras.size() > 1 && static_cast<unsigned char>(letras[0][0]) >= 0xE0)
        r += letras[1];
    return texto::mayusculas(r);
}

void rotular(imagen::Imagen& img, const std::string& texto, double alto_rel, double y_rel,
             imagen::Color color) {
    try {
        const int tam = std::max(8, static_cast<int>(img.alto * alto_rel));
        // Loaded as the product loads its typefaces, with the same fallbacks: initials in
        // Arabic, Hebrew, Thai, Indic scripts or emoji are drawn, not shown as boxes.
        const generar_fondos::ArchivoFuente letra{LETRA, 0};
        imagen::Fuente f = generar_fondos::cargar_fuente(letra, tam);
        double ancho = f.avance(texto);
        if (ancho > img.ancho * 0.9) {
            f = generar_fondos::cargar_fuente(
                letra, std::max(8, static_cast<int>(tam * img.ancho * 0.9 / ancho)));
            ancho = f.avance(texto);
        }
        f.dibujar(img, (img.ancho - ancho) / 2, img.alto * y_rel, texto, color);
    } catch (const std::exception&) {
        // Without the font the cover keeps its shapes only.
    }
}

imagen::Imagen portada(const Datos& d, const Album& a, int lado) {
    imagen::Imagen img = imagen::nueva(lado, lado, imagen::Modo::RGB);
    degradado(img, a.colores[0], a.colores[1]);
    const double s = lado / 100.0;
    const imagen::Color claro = mezcla(a.colores[1], imagen::rgb(255, 255, 255), 0.55);
    const imagen::Color oscuro = mezcla(a.colores[0], imagen::rgb(0, 0, 0), 0.45);
    const double cx = 20 + (a.id * 37) % 60, cy = 15 + (a.id * 53) % 40;
    imagen::elipse(img, (cx - 18) * s, (cy - 18) * s, (cx + 18) * s, (cy + 18) * s, claro);
    imagen::poligono(
        img,
        {{0, 100 * s}, {(30 + (a.id * 11) % 40) * s, (55 + a.id % 20) * s}, {100 * s, 100 * s}},
        oscuro);
    imagen::rectangulo(img, static_cast<int>(6 * s), static_cast<int>(6 * s),
                       static_cast<int>(94 * s), static_cast<int>(94 * s), std::nullopt, claro,
                       std::max(1, static_cast<int>(s / 2)));
    rotular(img, iniciales(a.titulo), 0.30, 0.33, imagen::rgb(255, 255, 255));
    rotular(img, d.artistas[a.artista].nombre, 0.06, 0.84, claro);
    return img;
}

imagen::Imagen foto(const Artista& ar, int lado) {
    imagen::Imagen img = imagen::nueva(lado, lado, imagen::Modo::RGB);
    const imagen::Color a =
        imagen::rgb(40 + ar.id * 17 % 120, 50 + ar.id * 29 % 100, 70 + ar.id * 41 % 120);
    degradado(img, a, mezcla(a, imagen::rgb(0, 0, 0), 0.7));
    const double s = lado / 100.0;
    const imagen::Color piel = imagen::rgb(225, 200, 180);
    imagen::elipse(img, 35 * s, 18 * s, 65 * s, 52 * s, piel);
    imagen::elipse(img, 18 * s, 55 * s, 82 * s, 125 * s, mezcla(piel, a, 0.5));
    rotular(img, iniciales(ar.nombre), 0.12, 0.04, imagen::rgb(255, 255, 255));
    return img;
}

}  // namespace

Respuesta imagenes(const Datos& d, const Pedido& p) {
    static const std::regex forma(
        R"(^/(itunes|deezer|caa|lastfm|foto)/(\d+)/(\d+)x\d+[^/]*\.jpg$)");
    static std::mutex cerrojo;
    static std::map<std::string, std::string> hechas;
    std::smatch m;
    if (!std::regex_match(p.ruta, m, forma)) return {404, "Not Found", "text/plain", {}};
    const std::string tipo = m[1];
    const std::size_t id = std::stoul(m[2]);
    const int lado = std::clamp(std::stoi(m[3]), 16, 1400);
    const bool es_foto = tipo == "foto";
    if (id < 1 || id > (es_foto ? d.artistas.size() : d.albumes.size()))
        return {404, "Not Found", "text/plain", {}};
    const std::string clave =
        (es_foto ? "f" : "a") + std::to_string(id) + "/" + std::to_string(lado);
    {
        std::lock_guard<std::mutex> l(cerrojo);
        const auto it = hechas.find(clave);
        if (it != hechas.end()) return {200, it->second, "image/jpeg", {}};
    }
    const imagen::Imagen img =
        es_foto ? foto(d.artistas[id - 1], lado) : portada(d, d.albumes[id - 1], lado);
    std::string bytes = imagen::codificar_jpeg(img, 90);
    std::lock_guard<std::mutex> l(cerrojo);
    hechas[clave] = bytes;
    return {200, std::move(bytes), "image/jpeg", {}};
}

}  // namespace mundo
