// Spotify operations: the process-wide access token and the Web API readings.
#include "listening/spotify.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "desktop/proteccion.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/reloj.hpp"
#include "listening/lastfm_interno.hpp"
#include "listening/spotify_escucha_plataforma.hpp"
#include "listening/spotify_red.hpp"

namespace spotify {

using nlohmann::json;

namespace {

// A token is renewed when fewer than this many seconds of it remain.
constexpr double MARGEN_S = 30;
constexpr double VIDA_PREDETERMINADA_S = 3600;

// The access token of this process, shared by all its threads and tied to no account.
struct Acceso {
    std::mutex cerrojo;
    std::optional<std::string> valor;
    double vence = 0;
};

Acceso& acceso_actual() {
    static Acceso a;
    return a;
}

std::string texto_de(const json& j, const char* clave) {
    return json_archivo::texto_de(j, clave);
}

// A non-empty text member of the configuration, or nothing.
std::optional<std::string> ajuste(const Config& cfg, const char* clave) {
    auto it = cfg.find(clave);
    if (it == cfg.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

const json& lista_de(const json& j, const char* clave) {
    static const json vacia = json::array();
    if (!j.is_object()) return vacia;
    auto it = j.find(clave);
    return it != j.end() && it->is_array() ? *it : vacia;
}

// `_acceso`: the held token while it has more than 30 seconds left, else a renewed one.
std::string _acceso(const Config& cfg) {
    Acceso& a = acceso_actual();
    {
        std::lock_guard<std::mutex> l(a.cerrojo);
        if (a.valor && reloj::ahora() < a.vence - MARGEN_S) return *a.valor;
    }
    auto guardado = ajuste(cfg, "spotify_refresh");
    auto client_id = ajuste(cfg, "spotify_client_id");
    if (!guardado || !client_id) throw std::runtime_error("Todavia no entraste con Spotify.");
    // From here on this process holds the token in the clear.
    toma::sin_volcados_de_memoria();
    // Renewed without the lock: two threads may both renew, and the later renewal is kept.
    json r;
    try {
        r = red::pedir_token({{"grant_type", "refresh_token"},
                              {"refresh_token", proteccion::desproteger(*guardado)},
                              {"client_id", *client_id}});
    } catch (const http::ErrorHttp& e) {
        // Spotify refuses a stored permission it no longer knows (revoked, replaced, or one that
        // could not be unprotected because the key was lost): only a new sign-in mends that.
        if (e.estado == 400 || e.estado == 401)
            throw std::runtime_error(
                "Spotify ya no acepta el permiso guardado: vuelve a entrar con Spotify (" +
                std::string(e.what()) + ").");
        throw;
    }
    std::string valor = texto_de(r, "access_token");
    if (valor.empty()) throw std::runtime_error("Spotify no devolvio el permiso de acceso.");
    double vida = VIDA_PREDETERMINADA_S;
    if (auto it = r.find("expires_in"); it != r.end() && it->is_number()) vida = it->get<double>();
    std::lock_guard<std::mutex> l(a.cerrojo);
    a.valor = valor;
    a.vence = reloj::ahora() + vida;
    return valor;
}

// `_pedir`: one Web API request with the current access token.
json _pedir(const Config& cfg, const std::string& ruta, const http::Pares& consulta = {}) {
    return red::pedir_api(ruta, consulta, _acceso(cfg));
}

}  // namespace

void olvidar_acceso() {
    fijar_acceso("", 0);
}

void fijar_acceso(const std::string& valor, double vence) {
    Acceso& a = acceso_actual();
    std::lock_guard<std::mutex> l(a.cerrojo);
    a.valor = valor.empty() ? std::nullopt : std::optional<std::string>(valor);
    a.vence = vence;
}

std::string rango(std::string_view periodo) {
    if (periodo == "1month") return "short_term";
    if (periodo == "overall") return "long_term";
    return "medium_term";
}

namespace {

// `_artistas`: the user's top artists of the period, in Spotify's order.
json _artistas(const Config& cfg, const std::string& periodo, int n) {
    json r = _pedir(cfg, "/me/top/artists",
                    {{"time_range", rango(periodo)}, {"limit", std::to_string(std::min(n, TOPE))}});
    return lista_de(r, "items");
}

}  // namespace

std::vector<ItemBanda> top_bandas(const Config& cfg, const std::string& periodo, int n) {
    std::vector<ItemBanda> salida;
    if (n <= 0) return salida;
    for (const json& artista : _artistas(cfg, periodo, n)) {
        if (static_cast<int>(salida.size()) >= n) break;
        const json& fotos = lista_de(artista, "images");
        if (fotos.empty()) continue;
        ItemBanda b;
        b.artista = texto_de(artista, "name");
        if (auto it = artista.find("popularity"); it != artista.end() && it->is_number())
            b.reproducciones = it->get<long long>();
        b.arte = texto_de(fotos[0], "url");
        salida.push_back(std::move(b));
    }
    return salida;
}

std::vector<ItemEstilo> top_bandas_texto(const Config& cfg, const std::string& periodo, int n) {
    std::vector<ItemEstilo> salida;
    if (n <= 0) return salida;
    const json artistas = _artistas(cfg, periodo, n);
    const auto total = static_cast<double>(artistas.size());
    for (std::size_t i = 0; i < artistas.size() && static_cast<int>(salida.size()) < n; ++i) {
        std::string nombre = texto_de(artistas[i], "name");
        if (!nombre.empty()) salida.push_back({nombre, total - static_cast<double>(i)});
    }
    return salida;
}

std::vector<ItemEstilo> top_estilos(const Config& cfg, const std::string& periodo, int n,
                                    const Avisar& avisar) {
    const json artistas = _artistas(cfg, periodo, TOPE);
    const int total = static_cast<int>(artistas.size());
    // Genres in the order first met, with their weights.
    std::vector<std::pair<std::string, double>> pesos;
    std::unordered_map<std::string, std::size_t> donde;
    for (int i = 0; i < total; ++i) {
        const json& artista = artistas[static_cast<std::size_t>(i)];
        if (avisar) avisar(i + 1, total, texto_de(artista, "name"));
        for (const json& genero : lista_de(artista, "genres")) {
            if (!genero.is_string()) continue;
            const auto& g = genero.get_ref<const std::string&>();
            auto [it, nuevo] = donde.try_emplace(g, pesos.size());
            if (nuevo) pesos.emplace_back(g, 0.0);
            pesos[it->second].second += total - i;
        }
    }
    std::stable_sort(pesos.begin(), pesos.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<ItemEstilo> salida;
    for (const auto& [genero, peso] : pesos) {
        if (static_cast<int>(salida.size()) >= n) break;
        salida.push_back({lastfm_datos::_presentable(genero), std::round(peso * 100) / 100});
    }
    return salida;
}

std::vector<ItemDisco> top_discos(const Config&, const std::string&, int) {
    return {};
}

std::optional<Sonando> sonando(const Config& cfg) {
    json r = _pedir(cfg, "/me/player/currently-playing");
    auto tocando = r.find("is_playing");
    if (tocando == r.end() || !tocando->is_boolean() || !tocando->get<bool>()) return std::nullopt;
    auto item = r.find("item");
    if (item == r.end() || !item->is_object()) return std::nullopt;
    const json& artistas = lista_de(*item, "artists");
    std::string artista = artistas.empty() ? std::string() : texto_de(artistas[0], "name");
    std::string album = item->contains("album") ? texto_de((*item)["album"], "name") : "";
    return Sonando{artista, album, texto_de(*item, "name")};
}

std::string quien_soy(const Config& cfg) {
    json r = _pedir(cfg, "/me");
    std::string nombre = texto_de(r, "display_name");
    return nombre.empty() ? texto_de(r, "id") : nombre;
}

}  // namespace spotify
