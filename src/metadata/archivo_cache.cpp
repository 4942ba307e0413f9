#include "metadata/archivo_cache.hpp"

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "foundation/registro.hpp"

namespace archivo_cache {

namespace {

// A cache that does not parse starts again empty (the next write replaces it). That is said
// once, however often the file is read before it is written again; a file that parses again
// may be reported again later.
void avisar_reinicio(const std::filesystem::path& p, bool roto) {
    static std::mutex cerrojo;
    static std::set<std::filesystem::path> avisados;
    std::lock_guard<std::mutex> l(cerrojo);
    if (!roto) {
        avisados.erase(p);
        return;
    }
    if (!avisados.insert(p).second) return;
    const std::u8string nombre = p.filename().u8string();
    registro::registrar(std::string(nombre.begin(), nombre.end()) +
                        " no se pudo leer; la cache empieza de nuevo");
}

}  // namespace

nlohmann::ordered_json leer(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return nlohmann::ordered_json::object();
    std::stringstream s;
    s << f.rdbuf();
    auto o = nlohmann::ordered_json::parse(s.str(), nullptr, false);
    avisar_reinicio(p, !o.is_object());
    return o.is_object() ? o : nlohmann::ordered_json::object();
}

bool escribir(const std::filesystem::path& p, const nlohmann::ordered_json& o) {
    std::filesystem::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << o.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        if (!f.flush()) return false;
    }
    std::error_code e;
    std::filesystem::rename(tmp, p, e);
    if (!e) return true;
    std::error_code ignorado;
    std::filesystem::remove(tmp, ignorado);
    return false;
}

}  // namespace archivo_cache
