/*
 * Picks the one track that counts among several players, settles bursts of changes, and turns raw
 * player metadata into a track. The timing state lives in the caller's Compas: anotar records a
 * change, vence computes when it falls due, and tomar consumes it. turno weighs that against the
 * clock's tick to tell a loop what to do next. On the metadata side, leer_metadatos reads its
 * names through campo, which trims and cuts with cortar.
 */
#include "listening/reproductores.hpp"

#include <algorithm>
#include <cmath>

namespace reproductores {

std::optional<datos::Sonando> lo_que_suena(const std::vector<Sesion>& sesiones) {
    const Sesion* elegida = nullptr;
    for (const auto& s : sesiones) {
        if (s.estado != Estado::sonando || !s.tema) continue;
        if (elegida == nullptr || s.cambio > elegida->cambio ||
            (s.cambio == elegida->cambio && s.nombre < elegida->nombre))
            elegida = &s;
    }
    if (elegida == nullptr) return std::nullopt;
    return elegida->tema;
}

void anotar(Compas& compas, const std::optional<datos::Sonando>& ahora, double t) {
    // Returning before ultimo_cambio is touched keeps repeated reports of the same track from
    // postponing its step.
    if (compas.pendiente && ahora == compas.nuevo) return;
    // Without hubo_paso, a first report of "nothing plays" would equal the empty hecho and never
    // lead to a step.
    if (compas.hubo_paso && ahora == compas.hecho) {
        compas.pendiente = false;
        return;
    }
    if (!compas.pendiente) {
        compas.pendiente = true;
        compas.primer_cambio = t;
    }
    compas.nuevo = ahora;
    compas.ultimo_cambio = t;
}

std::optional<double> vence(const Compas& compas) {
    if (!compas.pendiente) return std::nullopt;
    // Changes at 10.0 and 10.2 fall due at min(10.45, 12.0) = 10.45; if they keep coming until
    // 11.8, the limit of 12.0 wins over 12.05.
    double cuando =
        std::min(compas.ultimo_cambio + ASENTAR_S, compas.primer_cambio + ESPERA_MAXIMA_S);
    // Applied last, so the spacing between steps outranks the maximum wait.
    if (compas.hubo_paso) cuando = std::max(cuando, compas.ultimo_paso + ENTRE_PASADAS_S);
    return cuando;
}

std::optional<std::optional<datos::Sonando>> tomar(Compas& compas, double t) {
    const auto cuando = vence(compas);
    if (!cuando || t < *cuando) return std::nullopt;
    compas.pendiente = false;
    compas.hubo_paso = true;
    compas.hecho = compas.nuevo;
    compas.ultimo_paso = t;
    return compas.nuevo;
}

Turno turno(Compas& compas, std::optional<double> proximo_latido, double t) {
    Turno r;
    // The tick goes first and leaves a due change pending, so the caller must move proximo_latido
    // forward before that change can get its turn.
    if (proximo_latido && t >= *proximo_latido) {
        r.que = Turno::Que::latido;
        return r;
    }
    if (auto toca = tomar(compas, t)) {
        r.que = Turno::Que::paso;
        r.toca = std::move(*toca);
        return r;
    }
    std::optional<double> cuando = vence(compas);
    if (proximo_latido) cuando = cuando ? std::min(*cuando, *proximo_latido) : *proximo_latido;
    // Rounding up avoids waking just before the due time: 0.2504 s gives 251 ms. The clamp comes
    // before the cast so that a distant time still fits an int.
    if (cuando)
        r.espera_ms = static_cast<int>(std::clamp(std::ceil((*cuando - t) * 1000), 0.0,
                                                  static_cast<double>(ESPERA_MAXIMA_MS)));
    return r;
}

std::string cortar(const std::string& s, std::size_t bytes) {
    // fin is the first byte left out. Cutting "añb" to 2 bytes lands on the second byte of "ñ", so
    // fin steps back to 1 and "a" remains.
    std::size_t fin = std::min(bytes, s.size());
    // Back to the first byte of a character: continuation bytes are 10xxxxxx.
    if (fin < s.size())
        while (fin > 0 && (static_cast<unsigned char>(s[fin]) & 0xC0) == 0x80) --fin;
    constexpr const char* BLANCOS = " \t\r\n\f\v";
    const std::size_t inicio = s.find_first_not_of(BLANCOS);
    // Also guarantees fin is at least 1, so fin - 1 below cannot wrap around.
    if (inicio == std::string::npos || inicio >= fin) return {};
    const std::size_t ultimo = s.find_last_not_of(BLANCOS, fin - 1);
    return s.substr(inicio, ultimo + 1 - inicio);
}

namespace {

// One field as a text: nothing when missing, of the wrong type or refused; cut when long.
std::optional<std::string> campo(const Metadatos& m, const std::string& clave, bool lista,
                                 std::vector<std::string>& avisos) {
    const auto it = m.find(clave);
    if (it == m.end()) return std::nullopt;
    const Valor& v = it->second;
    std::vector<std::string> partes;
    if (v.tipo == Valor::Tipo::texto || (lista && v.tipo == Valor::Tipo::textos)) {
        partes = v.textos;
    } else {
        avisos.push_back(clave + " no es " + (lista ? "una lista de textos" : "un texto") +
                         " (tipo " + v.firma + "), lo ignoro");
        return std::nullopt;
    }
    std::string junto;
    for (const auto& p : partes) {
        // One oversized text refuses the whole field, including the texts already joined.
        if (p.size() > LARGO_RECHAZO) {
            avisos.push_back(clave + " trae un texto de " + std::to_string(p.size()) +
                             " bytes, lo ignoro");
            return std::nullopt;
        }
        // The size was checked above, so this only trims.
        const std::string limpio = cortar(p, LARGO_RECHAZO);
        if (limpio.empty()) continue;
        if (!junto.empty()) junto += ", ";
        junto += limpio;
        // Bounds the joined text however long the list is; later texts are not examined.
        if (junto.size() > LARGO_RECHAZO) break;
    }
    if (junto.size() > LARGO_MAXIMO) {
        avisos.push_back(clave + " trae " + std::to_string(junto.size()) + " bytes, lo corto a " +
                         std::to_string(LARGO_MAXIMO));
        junto = cortar(junto, LARGO_MAXIMO);
    }
    return junto;
}

}  // namespace

std::optional<datos::Sonando> leer_metadatos(const Metadatos& metadatos,
                                             std::vector<std::string>& avisos) {
    // All three fields are read before any is judged, so avisos gets the problems of each even
    // when no track results.
    const auto artista = campo(metadatos, "xesam:artist", true, avisos);
    const auto album = campo(metadatos, "xesam:album", false, avisos);
    const auto tema = campo(metadatos, "xesam:title", false, avisos);
    if (!artista || artista->empty() || !tema || tema->empty()) return std::nullopt;
    datos::Sonando r{*artista, album.value_or(""), *tema};
    // An address is never cut: a cut one names something else.
    const auto it = metadatos.find("mpris:artUrl");
    if (it != metadatos.end()) {
        const Valor& v = it->second;
        // A texto value must hold at least one element, since front() is read below.
        if (v.tipo != Valor::Tipo::texto)
            avisos.push_back("mpris:artUrl no es un texto (tipo " + v.firma + "), lo ignoro");
        else if (v.textos.front().size() > LARGO_ARTE)
            avisos.push_back("mpris:artUrl trae " + std::to_string(v.textos.front().size()) +
                             " bytes, lo ignoro");
        else
            r.arte = cortar(v.textos.front(), LARGO_ARTE);
    }
    return r;
}

}  // namespace reproductores
