#include "rendering/imagen/cuantizar.hpp"

#include <algorithm>
#include <memory>
#include <queue>
#include <unordered_map>

namespace imagen {

namespace {

struct Muestra {
    std::uint8_t c[3];
    long long n;
};

struct Nodo {
    std::vector<Muestra> muestras;
    long long pixeles = 0;
    std::unique_ptr<Nodo> izq, der;
};

// Channel to cut a box along: the widest range weighted by the channel's share of luma (77,
// 150, 29), the first of equal ones; -1 when the box holds one colour.
int eje_de_corte(const std::vector<Muestra>& m) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const auto& s : m)
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min<int>(lo[k], s.c[k]), hi[k] = std::max<int>(hi[k], s.c[k]);
    if (hi[0] == lo[0] && hi[1] == lo[1] && hi[2] == lo[2]) return -1;
    const int peso[3] = {77, 150, 29};
    int eje = 0;
    for (int k = 1; k < 3; ++k)
        if ((hi[k] - lo[k]) * peso[k] > (hi[eje] - lo[eje]) * peso[eje]) eje = k;
    return eje;
}

// Splits a box along its cut channel, colours in decreasing order: the first part takes colours
// until it holds more than half of the pixels, plus the colours equal to the last one on that
// channel. False when the box cannot be split.
bool partir(Nodo& nodo) {
    const int eje = eje_de_corte(nodo.muestras);
    if (eje < 0) return false;
    auto& m = nodo.muestras;
    std::stable_sort(m.begin(), m.end(),
                     [eje](const Muestra& a, const Muestra& b) { return a.c[eje] > b.c[eje]; });
    long long izquierda = 0;
    std::size_t corte = 0;
    while (corte < m.size()) {
        izquierda += m[corte++].n;
        if (izquierda * 2 > nodo.pixeles) break;
    }
    while (corte < m.size() && m[corte].c[eje] == m[corte - 1].c[eje]) ++corte;
    if (corte == m.size()) {
        // Everything went left: the last value on the channel moves right instead.
        --corte;
        while (corte > 0 && m[corte - 1].c[eje] == m[corte].c[eje]) --corte;
    }
    nodo.izq = std::make_unique<Nodo>();
    nodo.der = std::make_unique<Nodo>();
    nodo.izq->muestras.assign(m.begin(), m.begin() + static_cast<long>(corte));
    nodo.der->muestras.assign(m.begin() + static_cast<long>(corte), m.end());
    for (const auto& s : nodo.izq->muestras) nodo.izq->pixeles += s.n;
    nodo.der->pixeles = nodo.pixeles - nodo.izq->pixeles;
    m.clear();
    m.shrink_to_fit();
    return true;
}

void hojas(const Nodo& n, std::vector<const Nodo*>& out) {
    if (!n.izq) {
        out.push_back(&n);
        return;
    }
    hojas(*n.izq, out);
    hojas(*n.der, out);
}

struct Resultado {
    std::vector<ColorContado> paleta;
    std::vector<int> indice;  // per pixel
};

Resultado cortar(const Imagen& entrada, int colores) {
    const Imagen img = entrada.modo == Modo::RGB ? entrada : convertir(entrada, Modo::RGB);
    const std::size_t n = static_cast<std::size_t>(img.ancho) * img.alto;
    Resultado r;
    if (n == 0 || colores <= 0) return r;
    std::unordered_map<std::uint32_t, long long> histograma;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &img.px[i * 3];
        ++histograma[(p[0] << 16) | (p[1] << 8) | p[2]];
    }
    Nodo raiz;
    for (const auto& [c, k] : histograma)
        raiz.muestras.push_back({{static_cast<std::uint8_t>(c >> 16),
                                  static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)},
                                 k});
    raiz.pixeles = static_cast<long long>(n);
    // Most populated box first; boxes that cannot be split leave the queue.
    auto menor = [](const Nodo* a, const Nodo* b) { return a->pixeles < b->pixeles; };
    std::priority_queue<Nodo*, std::vector<Nodo*>, decltype(menor)> cola(menor);
    cola.push(&raiz);
    int cajas = 1;
    while (cajas < colores && !cola.empty()) {
        Nodo* nodo = cola.top();
        cola.pop();
        if (!partir(*nodo)) continue;
        ++cajas;
        cola.push(nodo->izq.get());
        cola.push(nodo->der.get());
    }
    std::vector<const Nodo*> h;
    hojas(raiz, h);
    for (const Nodo* hoja : h) {
        long long s[3] = {0, 0, 0};
        for (const auto& m : hoja->muestras)
            for (int k = 0; k < 3; ++k) s[k] += m.c[k] * m.n;
        Color c{0, 0, 0, 255};
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<std::uint8_t>((s[k] + hoja->pixeles / 2) /
                                             std::max(1LL, hoja->pixeles));
        r.paleta.push_back({c, 0});
    }
    // Each pixel goes to the nearest palette colour (its own box's mean, nearly always).
    std::unordered_map<std::uint32_t, int> cercano;
    r.indice.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &img.px[i * 3];
        const std::uint32_t clave = (p[0] << 16) | (p[1] << 8) | p[2];
        auto it = cercano.find(clave);
        if (it == cercano.end()) {
            int mejor = 0;
            long long dmin = -1;
            for (std::size_t j = 0; j < r.paleta.size(); ++j) {
                long long d = 0;
                for (int k = 0; k < 3; ++k) {
                    const long long e = p[k] - r.paleta[j].color[k];
                    d += e * e;
                }
                if (dmin < 0 || d < dmin) dmin = d, mejor = static_cast<int>(j);
            }
            it = cercano.emplace(clave, mejor).first;
        }
        r.indice[i] = it->second;
        ++r.paleta[it->second].cuenta;
    }
    return r;
}

}  // namespace

std::vector<ColorContado> median_cut(const Imagen& img, int colores) {
    auto r = cortar(img, colores);
    std::erase_if(r.paleta, [](const ColorContado& c) { return c.cuenta == 0; });
    return r.paleta;
}

Imagen cuantizar(const Imagen& img, int colores) {
    const auto r = cortar(img, colores);
    Imagen out = nueva(img.ancho, img.alto, Modo::RGB);
    for (std::size_t i = 0; i < r.indice.size(); ++i)
        for (int k = 0; k < 3; ++k) out.px[i * 3 + k] = r.paleta[r.indice[i]].color[k];
    return out;
}

}  // namespace imagen
