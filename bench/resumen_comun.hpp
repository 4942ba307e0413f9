// Cached data for the summary benchmarks and samples: a temporary data folder whose cover cache
// already holds synthetic covers for the URLs used, so nothing is downloaded.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/rutas.hpp"
#include "listening/lastfm_datos.hpp"
#include "rendering/collage.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/modos_marco.hpp"

namespace resumen_bench {

inline std::filesystem::path preparar_carpeta(const std::string& nombre) {
    const auto raiz = std::filesystem::temp_directory_path() / nombre;
    rutas::fijar(rutas::en_carpeta(raiz / "datos", raiz / "fotos"));
    return raiz;
}

// A colourful 600 x 600 cover, different for every semilla.
inline imagen::Imagen tapa(unsigned semilla) {
    std::mt19937 azar(semilla);
    auto r = [&](int n) { return static_cast<int>(azar() % static_cast<unsigned>(n)); };
    imagen::Imagen img =
        imagen::nueva(600, 600, imagen::Modo::RGB, imagen::rgb(r(90), r(90), r(120)));
    for (int i = 0; i < 25; ++i) {
        const int x = r(600), y = r(600), rad = 20 + r(160);
        imagen::elipse(img, x - rad, y - rad, x + rad, y + rad,
                       imagen::rgb(r(256), r(256), r(256)));
    }
    return imagen::desenfocar(img, 2);
}

inline std::string url_de(int i) {
    return "http://127.0.0.1:9/i/u/770x0/tapa" + std::to_string(i) + ".jpg";
}

// Writes the cover of URL i into the cache under the key `_tapa` uses (and under `clave` when
// given), so the renderers find it without the network.
inline void cachear(int i, const std::string& clave = "") {
    const auto img = tapa(static_cast<unsigned>(i) * 7919u + 1);
    std::filesystem::create_directories(rutas::CACHE_TAPAS());
    const auto ruta = modos::_clave_url(url_de(i));
    if (!std::filesystem::exists(rutas::CACHE_TAPAS() / (ruta + ".jpg")))
        imagen::guardar_jpeg(img, rutas::CACHE_TAPAS() / (ruta + ".jpg"), 92);
    if (!clave.empty()) imagen::guardar_jpeg(img, rutas::CACHE_TAPAS() / (clave + ".jpg"), 92);
}

inline std::vector<modos::ItemCollage> items(int n, const std::vector<std::string>& nombres) {
    std::vector<modos::ItemCollage> v;
    for (int i = 0; i < n; ++i) {
        cachear(i);
        v.push_back({url_de(i), nombres[static_cast<std::size_t>(i) % nombres.size()],
                     "Album Title " + std::to_string(i)});
    }
    return v;
}

inline std::vector<lastfm_datos::ItemEstilo> palabras(int n, const std::vector<std::string>& base) {
    std::vector<lastfm_datos::ItemEstilo> v;
    for (int i = 0; i < n; ++i)
        v.push_back({base[static_cast<std::size_t>(i) % base.size()] +
                         (i < static_cast<int>(base.size()) ? "" : " " + std::to_string(i)),
                     1000.0 / (1 + i * 0.35)});
    return v;
}

inline std::vector<lastfm_datos::Franja> franjas() {
    std::vector<lastfm_datos::Franja> v;
    long long total = 0;
    for (int h = 0; h < 24; ++h) {
        const long long t = h < 7 ? 3 * h : 40 + 30 * ((h * 37) % 11);
        v.push_back({h, t, 0});
        total += t;
    }
    for (auto& f : v) f.porcentaje = static_cast<int>(100 * f.temas / total);
    return v;
}

}  // namespace resumen_bench
