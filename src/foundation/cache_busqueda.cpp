// One entry of a cache file found without reading the file. Caches are written sorted by key,
// one top-level member per line indented by two ("{\n  \"key\": value,\n  ..."), and no deeper
// line starts with exactly two spaces and a quote (nested lines are indented further, and texts
// never hold a raw line break). So a top-level member starts wherever "\n  \"" stands, and a
// binary search over byte offsets finds a key by reading a few blocks: the cost no longer grows
// with the number of entries.
//
// Anything that does not look like that layout goes to the whole read (`Cache`), which takes
// every form: a file that does not open with "{\n  \"", keys out of order where the search meets
// them (older files kept their insertion order), a key that does not decode, or a value that
// does not parse (that read says whether it is damaged or merely laid out otherwise).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "foundation/cache_busqueda.hpp"
#include "foundation/cache_json.hpp"
#include "foundation/json_archivo_interno.hpp"

namespace json_archivo {

namespace {

constexpr std::uint64_t NINGUNA = UINT64_MAX;
// Bytes read at a time (at least); also the span below which the search turns into a scan.
constexpr std::size_t BLOQUE = 4096;
constexpr std::string_view INICIO_DE_MIEMBRO = "\n  \"";

class Lector {
  public:
    explicit Lector(const std::filesystem::path& archivo)
        : f_(archivo, std::ios::binary | std::ios::ate) {
        if (f_) tam_ = static_cast<std::uint64_t>(f_.tellg());
        if (!f_ || tam_ == NINGUNA) f_.setstate(std::ios::failbit);
    }

    bool abierto() const { return static_cast<bool>(f_); }
    std::uint64_t tam() const { return tam_; }

    // Up to `n` bytes from `desde` (fewer at the end of the file; empty on a read error). The
    // last block read is kept: the scan and a key's reading mostly fall within it.
    std::string leer(std::uint64_t desde, std::size_t n) {
        if (desde >= tam_) return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, tam_ - desde));
        if (desde < desde_ || desde + n > desde_ + bloque_.size()) {
            const auto m = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(n, BLOQUE), tam_ - desde));
            bloque_.assign(m, '\0');
            f_.clear();
            f_.seekg(static_cast<std::streamoff>(desde));
            f_.read(bloque_.data(), static_cast<std::streamsize>(m));
            desde_ = desde;
            if (f_.gcount() != static_cast<std::streamsize>(m)) {
                bloque_.clear();
                return {};
            }
        }
        return bloque_.substr(static_cast<std::size_t>(desde - desde_), n);
    }

    // The position of the opening quote of the first member that starts at or after `desde` and
    // before `hasta`, or NINGUNA.
    std::uint64_t miembro_desde(std::uint64_t desde, std::uint64_t hasta) {
        const std::uint64_t atras = INICIO_DE_MIEMBRO.size() - 1;
        std::uint64_t pos = desde < atras ? 0 : desde - atras;
        while (pos < hasta) {
            const std::string b = leer(pos, BLOQUE);
            if (b.size() < INICIO_DE_MIEMBRO.size()) return NINGUNA;
            const std::size_t i = b.find(INICIO_DE_MIEMBRO);
            if (i != std::string::npos) {
                const std::uint64_t p = pos + i + atras;
                return p < hasta ? p : NINGUNA;
            }
            if (b.size() < BLOQUE) return NINGUNA;
            pos += b.size() - atras;
        }
        return NINGUNA;
    }

  private:
    std::ifstream f_;
    std::uint64_t tam_ = NINGUNA;
    std::string bloque_;
    std::uint64_t desde_ = 0;
};

struct Clave {
    std::string texto;      // decoded
    std::uint64_t fin = 0;  // just past its closing quote
};

// The key whose opening quote is at `p`, or nothing when it does not close or decode.
std::optional<Clave> clave_en(Lector& l, std::uint64_t p) {
    std::string b;
    for (std::size_t n = 256;; n *= 4) {
        b = l.leer(p, n);
        std::size_t i = 1;
        for (;;) {
            i = b.find('"', i);
            if (i == std::string::npos) break;
            std::size_t barras = 0;
            while (b[i - 1 - barras] == '\\') ++barras;
            if (barras % 2 == 0) {
                const std::string_view escrita(b.data(), i + 1);
                Clave c{std::string(escrita.substr(1, i - 1)), p + i + 1};
                if (c.texto.find('\\') != std::string::npos) {
                    const std::optional<nlohmann::json> k = analizar(escrita);
                    if (!k || !k->is_string()) return std::nullopt;
                    c.texto = k->get<std::string>();
                }
                return c;
            }
            ++i;
        }
        if (b.size() < n) return std::nullopt;  // the file ended first
    }
}

bool es_espacio(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::string_view sin_espacios(std::string_view s) {
    while (!s.empty() && es_espacio(s.front())) s.remove_prefix(1);
    while (!s.empty() && es_espacio(s.back())) s.remove_suffix(1);
    return s;
}

// The value of the member whose key ends at `fin_clave`: up to the next member's line, or to the
// object's closing brace for the last one. Nothing when the text is not a value.
std::optional<nlohmann::json> valor_tras(Lector& l, std::uint64_t fin_clave) {
    const std::uint64_t siguiente = l.miembro_desde(fin_clave, l.tam());
    const std::uint64_t hasta =
        siguiente == NINGUNA ? l.tam() : siguiente - (INICIO_DE_MIEMBRO.size() - 1);
    const std::string b = l.leer(fin_clave, static_cast<std::size_t>(hasta - fin_clave));
    std::string_view v = sin_espacios(b);
    if (v.empty() || v.front() != ':') return std::nullopt;
    v.remove_prefix(1);
    const char cierre = siguiente == NINGUNA ? '}' : ',';
    if (v.empty() || v.back() != cierre) return std::nullopt;
    v = sin_espacios(v.substr(0, v.size() - 1));
    // The object is the file's first level: its values may nest one level less than a file.
    if (demasiado_profundo(v, PROFUNDIDAD_MAXIMA - 1)) return std::nullopt;
    return analizar(v);
}

enum class Hallazgo { valor, falta, otra_forma };

Hallazgo buscar_ordenado(Lector& l, std::string_view buscada, std::optional<nlohmann::json>& v) {
    if (sin_espacios(l.leer(0, 64)) == "{}") return Hallazgo::falta;
    // Opened and closed as the writer does (a cut file goes to the whole read, which says so).
    const std::uint64_t cola = std::min<std::uint64_t>(l.tam(), 64);
    const std::string ultimos = l.leer(l.tam() - cola, static_cast<std::size_t>(cola));
    std::string_view fin = ultimos;
    while (!fin.empty() && es_espacio(fin.back())) fin.remove_suffix(1);
    if (l.leer(0, 5) != "{\n  \"" || !fin.ends_with("\n}")) return Hallazgo::otra_forma;

    // Keys met so far on each side of the sought one: every key read must fall between them, or
    // the file is not in order.
    std::optional<std::string> menor, mayor;
    const auto en_orden = [&](const std::string& k) {
        return (!menor || *menor < k) && (!mayor || k < *mayor);
    };
    const auto hallada = [&](const Clave& c) {
        v = valor_tras(l, c.fin);
        return v ? Hallazgo::valor : Hallazgo::otra_forma;
    };

    std::uint64_t bajo = 4, alto = l.tam();  // the member, if any, starts in [bajo, alto)
    while (alto - bajo > BLOQUE) {
        const std::uint64_t medio = bajo + (alto - bajo) / 2;
        const std::uint64_t p = l.miembro_desde(medio, alto);
        if (p == NINGUNA) {
            alto = medio;
            continue;
        }
        std::optional<Clave> c = clave_en(l, p);
        if (!c || !en_orden(c->texto)) return Hallazgo::otra_forma;
        if (c->texto == buscada) return hallada(*c);
        if (c->texto < buscada) {
            bajo = c->fin;
            menor = std::move(c->texto);
        } else {
            alto = p;
            mayor = std::move(c->texto);
        }
    }
    for (std::uint64_t p = l.miembro_desde(bajo, alto); p != NINGUNA;
         p = l.miembro_desde(p + 1, alto)) {
        std::optional<Clave> c = clave_en(l, p);
        if (!c || !en_orden(c->texto)) return Hallazgo::otra_forma;
        if (c->texto == buscada) return hallada(*c);
        if (buscada < c->texto) return Hallazgo::falta;
        menor = std::move(c->texto);
    }
    return Hallazgo::falta;
}

}  // namespace

std::optional<nlohmann::json> buscar(const std::filesystem::path& archivo, std::string_view clave) {
    Lector l(archivo);
    if (l.abierto()) {
        std::optional<nlohmann::json> v;
        switch (buscar_ordenado(l, clave, v)) {
            case Hallazgo::valor:
                return v;
            case Hallazgo::falta:
                return std::nullopt;
            case Hallazgo::otra_forma:
                break;
        }
    }
    return leer_cache(archivo).valor(clave);
}

}  // namespace json_archivo
