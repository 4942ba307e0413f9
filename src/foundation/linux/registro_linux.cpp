#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/registro_plataforma.hpp"

namespace registro::plataforma {

void no_morir_por_la_salida() {
    ::signal(SIGPIPE, SIG_IGN);
}

bool anexar(const std::filesystem::path& log, std::string_view bytes) {
    constexpr int MODO = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(log.c_str(), MODO, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == ELOOP) {
        ::unlink(log.c_str());  // the link itself, not what it points at
        fd = ::open(log.c_str(), MODO | O_EXCL, S_IRUSR | S_IWUSR);
    }
    if (fd < 0) return false;
    // Whole or not at all: an entry cut short (a full disk) is taken back, so that the next one
    // does not join its fragment. Appends of our processes take turns, so the end is ours.
    struct stat antes {};
    const bool medido = ::fstat(fd, &antes) == 0;
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    const bool entera = n == static_cast<ssize_t>(bytes.size());
    if (!entera && n > 0 && medido) {
        if (::ftruncate(fd, antes.st_size) != 0) {
            // Nothing more to do: the fragment stays.
        }
    }
    ::close(fd);
    return entera;
}

// Written here rather than asked of ICU: the log writer is in every process, and the players'
// listener, which lives as long as the session, must not load the text services for it. Each
// maximal ill-formed subpart becomes one U+FFFD (as ICU and the Unicode standard's practice do):
// a valid start followed by as many bytes as can still begin a valid sequence.
std::string utf8_valido(const std::string& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::string limpio;
    limpio.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = byte(i);
        std::size_t largo = 0;
        unsigned char bajo = 0x80, alto = 0xBF;  // the second byte's range
        if (b < 0x80)
            largo = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            largo = 2;
        else if (b >= 0xE0 && b <= 0xEF)
            largo = 3;
        else if (b >= 0xF0 && b <= 0xF4)
            largo = 4;
        if (b == 0xE0) bajo = 0xA0;
        if (b == 0xED) alto = 0x9F;  // no surrogates
        if (b == 0xF0) bajo = 0x90;
        if (b == 0xF4) alto = 0x8F;  // nothing past U+10FFFF
        std::size_t bien = largo == 0 ? 0 : 1;
        while (bien < largo && i + bien < bytes.size()) {
            const unsigned char c = byte(i + bien);
            const bool cabe = bien == 1 ? c >= bajo && c <= alto : c >= 0x80 && c <= 0xBF;
            if (!cabe) break;
            ++bien;
        }
        if (largo != 0 && bien == largo) {
            limpio.append(bytes, i, largo);
            i += largo;
        } else {
            limpio += "\xEF\xBF\xBD";
            i += std::max<std::size_t>(bien, 1);
        }
    }
    return limpio;
}

}  // namespace registro::plataforma
