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
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == static_cast<ssize_t>(bytes.size());
}

std::string utf8_valido(const std::string& bytes) {
    std::string limpio;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(limpio);
    return limpio;
}

}  // namespace registro::plataforma
