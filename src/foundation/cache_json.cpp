/*
 * Splits the text of one JSON object into views of its members without parsing them, and keeps
 * those views in a cache that parses a value when it is looked up. Reading takes the bytes, splits
 * them and builds the map; when the split refuses the text, a whole parse fills the cache with
 * parsed values instead. Looking up, replacing and writing then work on that map, where an empty
 * `escrito` means that the value lives in `valor`. Writing checks the text it kept, sorts the keys
 * and copies untouched values verbatim. The views stay valid because the cache owns the bytes and
 * the decoded keys they point into.
 */
#include "foundation/cache_json.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/archivos.hpp"
#include "foundation/json_archivo_interno.hpp"
#include "foundation/paralelo.hpp"
#include "foundation/registro.hpp"

namespace json_archivo {

namespace {

bool es_espacio(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The position just past the string that opens at `i`, or npos when it never closes. Quotes
// preceded by an odd run of backslashes are escaped.
std::size_t fin_de_cadena(std::string_view t, std::size_t i) {
    // Both scans start after the opening quote, so the backward count of backslashes cannot run
    // past the start of the string.
    const char* const inicio = t.data() + i + 1;
    const char* const fin = t.data() + t.size();
    for (const char* p = inicio; p < fin;) {
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(fin - p)));
        if (!q) return std::string_view::npos;
        const char* b = q;
        while (b > inicio && b[-1] == '\\') --b;
        // An even run is made of escaped backslashes, so the quote closes: two backslashes before
        // it end the string, while one or three make it part of the text and the search goes on
        // after it.
        if ((q - b) % 2 == 0) return static_cast<std::size_t>(q + 1 - t.data());
        p = q + 1;
    }
    return std::string_view::npos;
}

// The position just past the array or object that opens at `i` at level `nivel`, npos when its
// brackets do not match, or `hondo` set when it nests past `limite`.
std::size_t fin_de_contenedor(std::string_view t, std::size_t i, int nivel, int limite,
                              bool& hondo) {
    // Indexed by depth below `base`, from 1 up. `limite` must not exceed PROFUNDIDAD_MAXIMA or the
    // writes would pass the end; `dividir_objeto` caps it before calling.
    char cierres[PROFUNDIDAD_MAXIMA + 2];
    const int base = nivel;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') {
            i = fin_de_cadena(t, i);
            if (i == std::string_view::npos) return i;
            // The string's end is already the next position to look at, and the loop adds one;
            // without this step a bracket right after a string would be skipped.
            --i;
        } else if (c == '{' || c == '[') {
            // Tested before the closing bracket is stored, so the index stays within the array.
            // With `nivel` 1 and `limite` 2, "[1]" reaches level 2 and passes, while "[[1]]"
            // reaches 3 and is too deep.
            if (++nivel > limite) {
                hondo = true;
                return std::string_view::npos;
            }
            cierres[nivel - base] = c == '{' ? '}' : ']';
        } else if (c == '}' || c == ']') {
            // The character at the starting position is an opening bracket, so there is a stored
            // closer to compare with here. A mismatch such as "[1}" ends the scan.
            if (c != cierres[nivel - base]) return std::string_view::npos;
            if (--nivel == base) return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// One index moves forward through the text, and the members are views into it, so the text must
// outlive them. Repeated keys are all listed. After a result other than `bien`, `miembros` may
// hold the members found before the scan stopped.
Division dividir_objeto(std::string_view t, std::vector<Miembro>& miembros, int limite) {
    miembros.clear();
    limite = std::min(limite, PROFUNDIDAD_MAXIMA);
    std::size_t i = 0;
    const auto saltar_espacios = [&] {
        while (i < t.size() && es_espacio(t[i])) ++i;
    };
    saltar_espacios();
    if (i == t.size() || t[i] != '{' || limite < 1) return Division::mala;
    ++i;
    saltar_espacios();
    if (i < t.size() && t[i] == '}') {
        ++i;
    } else {
        for (;;) {
            // Also what refuses a trailing comma: in {"a":1,} the turn after the comma meets a
            // brace instead of a quote.
            if (i == t.size() || t[i] != '"') return Division::mala;
            const std::size_t fin_clave = fin_de_cadena(t, i);
            if (fin_clave == std::string_view::npos) return Division::mala;
            const std::string_view clave = t.substr(i, fin_clave - i);
            i = fin_clave;
            saltar_espacios();
            if (i == t.size() || t[i] != ':') return Division::mala;
            ++i;
            saltar_espacios();
            if (i == t.size()) return Division::mala;
            const std::size_t inicio = i;
            if (t[i] == '"') {
                i = fin_de_cadena(t, i);
            } else if (t[i] == '{' || t[i] == '[') {
                // The object takes level 1, so a nested array or object needs at least level 2.
                if (limite < 2) return Division::hondo;
                bool hondo = false;
                i = fin_de_contenedor(t, i, 1, limite, hondo);
                if (hondo) return Division::hondo;
            } else {
                while (i < t.size() && !es_espacio(t[i]) && t[i] != ',' && t[i] != '}') ++i;
            }
            // Catches a string or container that never closed before npos is used as a position,
            // and a missing value as in {"a":,}, where the scalar scan does not move. So a listed
            // value is never empty, which lets `Cache` use an empty `escrito` as a mark.
            if (i == std::string_view::npos || i == inicio) return Division::mala;
            miembros.push_back({clave, t.substr(inicio, i - inicio)});
            saltar_espacios();
            if (i == t.size()) return Division::mala;
            if (t[i] == '}') {
                ++i;
                break;
            }
            if (t[i] != ',') return Division::mala;
            ++i;
            saltar_espacios();
        }
    }
    saltar_espacios();
    // Anything but whitespace after the closing brace, such as a second object, makes the text
    // `mala`.
    return i == t.size() ? Division::bien : Division::mala;
}

// ---- Cache ------------------------------------------------------------------------------

namespace {

std::optional<nlohmann::json> analizar_valor(std::string_view texto) {
    // The last argument turns exceptions off: bad text comes back as a discarded value, which
    // becomes an empty result.
    nlohmann::json v = nlohmann::json::parse(texto.begin(), texto.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

// A value's text one level in: `texto` indents nested lines by 2 from the top.
std::string sangrado(const nlohmann::json& v) {
    const std::string plano = json_archivo::texto(v);
    std::string s;
    s.reserve(plano.size() + 16);
    for (const char c : plano) {
        s += c;
        if (c == '\n') s += "  ";  // texts never hold a raw line break: it is escaped
    }
    return s;
}

std::string clave_escrita(std::string_view clave) {
    // With `replace`, bytes that are not valid UTF-8 are written as the replacement character; the
    // default handler would raise.
    return nlohmann::json(std::string(clave))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The map's keys are views of these strings. Adding at the end of a deque leaves the existing
// elements where they are, whereas a growing vector would move them and leave the views of short
// keys dangling.
std::string_view Cache::guardar_clave(std::string clave) {
    return claves_propias_.emplace_back(std::move(clave));
}

std::optional<nlohmann::json> Cache::valor(std::string_view clave) const {
    const auto it = entradas_.find(clave);
    if (it == entradas_.end()) return std::nullopt;
    if (it->second.escrito.empty()) return it->second.valor;
    // The parsed result is not kept, so each lookup of an untouched entry parses its text again.
    return analizar_valor(it->second.escrito);
}

void Cache::poner(std::string_view clave, nlohmann::json valor) {
    auto it = entradas_.find(clave);
    if (it == entradas_.end())
        it = entradas_.emplace(guardar_clave(std::string(clave)), Entrada{}).first;
    // Clearing the old text is what makes the new value count, since `valor` and `texto` both look
    // at `escrito` first. `clave_escrita` stays, so a key that came from the file is written back
    // with its original spelling.
    it->second.escrito = {};
    it->second.valor = std::move(valor);
}

nlohmann::json Cache::objeto() const {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& [clave, e] : entradas_)
        if (std::optional<nlohmann::json> v = valor(clave)) o[std::string(clave)] = std::move(*v);
    return o;
}

// Whether every entry's text as read is JSON (the usual case). The entries are taken in stretches
// of the file, each checked as one object on a core of its own: a stretch parses exactly when
// every entry in it does, and the check is most of the cost of writing a large cache back. The
// bytes around and between stretches (the braces, a separator) are the split's, not an entry's.
bool Cache::todo_valido() const {
    // Without file bytes the entries all came through `poner` and hold values, so there is no text
    // to check.
    if (!bytes_) return true;
    const std::string_view todo(*bytes_);
    constexpr std::size_t BYTES_POR_TRAMO = std::size_t{1} << 20;
    // One stretch per whole MiB, at least one and at most the available threads: 5 MiB gives 5
    // with eight threads and 4 with four.
    const std::size_t tramos = std::clamp<std::size_t>(
        todo.size() / BYTES_POR_TRAMO, 1, static_cast<std::size_t>(paralelo::hilos_disponibles()));
    // Stretch k runs from the first key that starts in the k-th part of the file to the end of
    // the last value that starts there.
    const std::size_t parte = todo.size() / tramos + 1;
    std::vector<std::pair<std::size_t, std::size_t>> rango(tramos, {std::string_view::npos, 0});
    for (const auto& [clave, e] : entradas_) {
        // The old text of a replaced entry may still lie between two untouched ones and be checked
        // with them. If it is damaged the answer is false, and `texto` then checks entry by entry:
        // slower, with the same output.
        if (e.escrito.empty()) continue;
        const auto desde = static_cast<std::size_t>(e.clave_escrita.data() - todo.data());
        const auto hasta =
            static_cast<std::size_t>(e.escrito.data() - todo.data()) + e.escrito.size();
        auto& [a, b] = rango[desde / parte];
        a = std::min(a, desde);
        b = std::max(b, hasta);
    }
    // Chars rather than vector<bool>, whose packed bits would make threads writing neighbouring
    // elements race.
    std::vector<char> bien(tramos, 1);
    paralelo::por_turnos(static_cast<int>(tramos), [&](int k) {
        const auto [a, b] = rango[static_cast<std::size_t>(k)];
        // A part in which no untouched key starts, for instance one in the middle of a long value,
        // keeps its initial range and counts as valid.
        if (a >= b) return;
        std::string objeto;
        objeto.reserve(b - a + 2);
        objeto += '{';
        objeto.append(todo.substr(a, b - a));
        objeto += '}';
        bien[static_cast<std::size_t>(k)] = nlohmann::json::accept(objeto);
    });
    return std::all_of(bien.begin(), bien.end(), [](char v) { return v != 0; });
}

std::string Cache::texto(std::size_t* descartadas) const {
    if (descartadas) *descartadas = 0;
    std::vector<const std::pair<const std::string_view, Entrada>*> orden;
    orden.reserve(entradas_.size());
    for (const auto& par : entradas_) orden.push_back(&par);
    // The map has no order of its own. Sorting by decoded key gives the order that the binary
    // search in `buscar` depends on.
    std::sort(orden.begin(), orden.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    const bool valido = todo_valido();
    std::string s;
    s.reserve((bytes_ ? bytes_->size() : 0) + 64);
    s += '{';
    bool primero = true;
    for (const auto* par : orden) {
        const Entrada& e = par->second;
        std::string clave(e.clave_escrita);
        if (clave.empty()) clave = clave_escrita(par->first);
        if (!e.escrito.empty() && !valido) {
            // Key and value are checked together as a small object, so a bad escape in the key
            // drops the entry just as a value like tru does.
            std::string miembro = "{" + clave + ":";
            miembro.append(e.escrito);
            miembro += '}';
            if (!nlohmann::json::accept(miembro)) {
                if (descartadas) ++*descartadas;
                continue;
            }
        }
        s += primero ? "\n  " : ",\n  ";
        primero = false;
        s += clave;
        s += ": ";
        if (e.escrito.empty())
            s += sangrado(e.valor);
        else
            s.append(e.escrito);
    }
    // With nothing written this gives exactly "{}", the form `buscar` recognises as an empty
    // cache.
    s += primero ? "}" : "\n}";
    return s;
}

Lectura leer(const std::filesystem::path& archivo, Cache& destino, std::string* motivo) {
    destino = Cache();
    std::error_code ec;
    // A failed check is not taken as a missing file: it goes on to the read, which decides whether
    // the file is unreadable.
    if (!std::filesystem::exists(archivo, ec) && !ec) return Lectura::falta;
    std::optional<std::string> bytes = archivos::leer_bytes(archivo);
    const auto razon = [&](const char* r) {
        if (motivo) *motivo = r;
        return Lectura::ilegible;
    };
    if (!bytes) return razon("no se puede abrir");
    // Held through a shared pointer so that the characters keep their address when the cache is
    // moved; a short string stored directly in the object would change place and break the views.
    auto texto = std::make_shared<const std::string>(std::move(*bytes));

    std::vector<Miembro> miembros;
    switch (dividir_objeto(*texto, miembros)) {
        case Division::hondo:
            return razon("anidado demasiado hondo");
        case Division::mala: {
            // Not split: the whole parse says why (or reads what the split does not take, such
            // as a leading byte-order mark).
            if (demasiado_profundo(*texto)) return razon("anidado demasiado hondo");
            std::optional<nlohmann::json> v = analizar<nlohmann::json>(*texto);
            if (!v) return razon("no es JSON valido");
            if (!v->is_object()) return razon("no es un objeto JSON");
            // These entries are stored as values and `bytes_` stays null, so nothing in the cache
            // refers to `texto` after the return.
            for (auto& [clave, valor] : v->items()) destino.poner(clave, std::move(valor));
            return Lectura::bien;
        }
        case Division::bien:
            break;
    }

    destino.bytes_ = texto;
    destino.entradas_.reserve(miembros.size());
    for (const Miembro& m : miembros) {
        std::string_view clave = m.clave.substr(1, m.clave.size() - 2);
        if (clave.find('\\') != std::string_view::npos) {
            const std::optional<nlohmann::json> k = analizar_valor(m.clave);
            // Entries added before the bad key are dropped too, so an unreadable result comes with
            // an empty cache.
            if (!k || !k->is_string()) return destino = Cache(), razon("no es JSON valido");
            clave = destino.guardar_clave(k->get<std::string>());
        }
        // When a key is repeated the last one wins, as members arrive in file order.
        destino.entradas_.insert_or_assign(clave, Cache::Entrada{m.clave, m.valor, {}});
    }
    return Lectura::bien;
}

Cache leer_cache(const std::filesystem::path& archivo, const char* consecuencia) {
    Cache cache;
    std::string motivo;
    // A missing file gives an empty cache without a log line; only an unreadable one is reported.
    if (leer(archivo, cache, &motivo) == Lectura::ilegible)
        avisar_ilegible(archivo, motivo, consecuencia);
    return cache;
}

void escribir(const std::filesystem::path& archivo, const Cache& cache) {
    std::size_t descartadas = 0;
    // Comes before the log line, so if the write raises, nothing is reported as removed.
    archivos::escribir(archivo, cache.texto(&descartadas));
    if (descartadas)
        registro::registrar("no pude leer " + std::to_string(descartadas) + " entradas de " +
                            archivos::texto_de(archivo.filename()) +
                            " (no es JSON valido), las quito");
}

}  // namespace json_archivo
