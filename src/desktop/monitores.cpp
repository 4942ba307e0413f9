// The platform-independent half of wallpaper setting: the replaceable platform, the module-level
// count, and the round-robin of images over monitors. Kept free of other Fondalia libraries so
// that the Windows layer can be cross-built and checked on its own.
#include "desktop/monitores_interno.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <stdexcept>

namespace monitores {

namespace {

std::mutex cerrojo;
std::optional<Plataforma> reemplazo;

// The platform in force: a replacement, or the system's (built once, on first use).
Plataforma actual() {
    std::lock_guard<std::mutex> guardia(cerrojo);
    if (reemplazo) return *reemplazo;
    static const Plataforma sistema = plataforma_del_sistema();
    return sistema;
}

// Releases the desktop object when the operation leaves its scope, also by an exception.
class Abierto {
  public:
    explicit Abierto(const Plataforma& p) : e_(p.abrir ? p.abrir() : nullptr) {
        if (!e_) throw std::runtime_error("no pude crear IDesktopWallpaper (0x00000000)");
    }
    ~Abierto() {
        try {
            e_->cerrar();
        } catch (...) {
        }
    }
    Abierto(const Abierto&) = delete;
    Abierto& operator=(const Abierto&) = delete;
    Escritorio* operator->() { return e_.get(); }

  private:
    std::unique_ptr<Escritorio> e_;
};

// The monitor index to leave untouched: nothing for no value, "todos" or an empty text.
// Anything else must be a whole decimal number; other text is the caller's mistake.
std::optional<long long> indice_reservado(const std::optional<std::string>& salvo) {
    if (!salvo || salvo->empty() || *salvo == "todos") return std::nullopt;
    const std::string& s = *salvo;
    long long valor = 0;
    auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), valor);
    if (error != std::errc() || fin != s.data() + s.size())
        throw std::invalid_argument("monitor no valido: " + s);
    return valor;
}

}  // namespace

void usar(Plataforma p) {
    std::lock_guard<std::mutex> guardia(cerrojo);
    reemplazo = std::move(p);
}

void restablecer() {
    std::lock_guard<std::mutex> guardia(cerrojo);
    reemplazo.reset();
}

std::optional<std::string> inalcanzable() {
    const Plataforma p = actual();
    return p.inalcanzable ? p.inalcanzable() : std::nullopt;
}

void poner_fondo(const fs::path& ruta) {
    const Plataforma p = actual();
    if (!p.poner_fondo) throw std::runtime_error("no hay forma de poner el fondo en este sistema");
    p.poner_fondo(fs::absolute(ruta));
}

int cuantos() {
    try {
        Abierto e(actual());
        return e->cuantos();
    } catch (...) {
        return 0;
    }
}

namespace {

// Pure: for `monitores` monitors in order, the position in a list of `rutas` paths that each one
// gets, or nothing for the reserved monitor (and for all of them when there are no paths). The
// n-th monitor changed gets path n modulo `rutas`; a reserved index matching no monitor reserves
// nothing.
std::vector<std::optional<std::size_t>> reparto(std::size_t monitores, std::size_t rutas,
                                                std::optional<long long> reservado) {
    std::vector<std::optional<std::size_t>> r(monitores);
    if (rutas == 0) return r;
    std::size_t cambiados = 0;
    for (std::size_t i = 0; i < monitores; ++i) {
        if (reservado && *reservado == static_cast<long long>(i)) continue;
        r[i] = cambiados++ % rutas;
    }
    return r;
}

}  // namespace

int poner_en_cada_uno(const std::vector<fs::path>& rutas, const std::optional<std::string>& salvo) {
    if (rutas.empty()) return 0;
    const auto reservado = indice_reservado(salvo);
    Abierto e(actual());
    const auto ids = e->identificadores();
    const auto plan = reparto(ids.size(), rutas.size(), reservado);
    int cambiados = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!plan[i]) continue;
        e->poner(rutas[*plan[i]], ids[i]);
        ++cambiados;
    }
    return cambiados;
}

std::size_t posicion_usada(long long posicion, std::size_t monitores) {
    if (posicion < 0 || monitores == 0) return 0;
    return std::min(static_cast<std::size_t>(posicion), monitores - 1);
}

int poner_en_uno(const fs::path& ruta, long long posicion) {
    Abierto e(actual());
    const auto ids = e->identificadores();
    if (ids.empty()) throw std::runtime_error("no hay monitores");
    const std::size_t i = posicion_usada(posicion, ids.size());
    e->poner(fs::absolute(ruta), ids[i]);
    return static_cast<int>(i);
}

}  // namespace monitores
