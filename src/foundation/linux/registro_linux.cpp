#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unicode/unistr.h>
#include <unistd.h>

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

std::string utf8_valido(const std::string& bytes) {
    std::string limpio;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(limpio);
    return limpio;
}

}  // namespace registro::plataforma
