#include <cstdio>

#include "foundation/registro_plataforma.hpp"

namespace registro::plataforma {

// Windows has no SIGPIPE: a write to a closed pipe just fails.
void no_morir_por_la_salida() {}

// Unbuffered, so the entry leaves in one write.
bool anexar(const std::filesystem::path& log, std::string_view bytes) {
    std::FILE* f = _wfopen(log.c_str(), L"ab");
    if (f == nullptr) return false;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const bool bien = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && bien;
}

}  // namespace registro::plataforma
