#include <io.h>
#include <windows.h>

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
    // Whole or not at all: an entry cut short (a full disk) is taken back.
    std::fseek(f, 0, SEEK_END);
    const long antes = std::ftell(f);
    const bool bien = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!bien && antes >= 0) _chsize(_fileno(f), antes);
    return std::fclose(f) == 0 && bien;
}

// Without MB_ERR_INVALID_CHARS the converter puts U+FFFD in place of each invalid sequence.
std::string utf8_valido(const std::string& bytes) {
    if (bytes.empty()) return "";
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring ancho(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), ancho.data(), n);
    const int m = WideCharToMultiByte(CP_UTF8, 0, ancho.data(), n, nullptr, 0, nullptr, nullptr);
    std::string limpio(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, ancho.data(), n, limpio.data(), m, nullptr, nullptr);
    return limpio;
}

}  // namespace registro::plataforma
