#include "metadata/archivo_cache.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace archivo_cache {

nlohmann::ordered_json leer(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return nlohmann::ordered_json::object();
    std::stringstream s;
    s << f.rdbuf();
    auto o = nlohmann::ordered_json::parse(s.str(), nullptr, false);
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
