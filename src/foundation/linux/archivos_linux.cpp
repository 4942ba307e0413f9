/*
 * Linux system calls for creating files and folders, narrowing permissions to the owner, and
 * locking between processes. Failures come back as values (an error text, false or -1), except in
 * `solo_dueno`, which stays silent. A lock is an open descriptor, so whoever gets one from
 * `bloquear` must hand it to `desbloquear`.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/archivos_plataforma.hpp"

namespace archivos::plataforma {

long id_proceso() {
    return static_cast<long>(::getpid());
}

std::string crear_con(const std::filesystem::path& ruta, std::string_view bytes) {
    // O_EXCL makes an existing name an error, so nothing is overwritten. An empty return means
    // success; after a failed write the partial file remains.
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return std::strerror(errno);
    std::string error;
    const char* p = bytes.data();
    std::size_t quedan = bytes.size();
    while (quedan > 0) {
        const ssize_t n = ::write(fd, p, quedan);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            break;
        }
        p += n;
        quedan -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error;
}

bool crear_carpeta(const std::filesystem::path& carpeta) {
    if (::mkdir(carpeta.c_str(), S_IRWXU) == 0) return true;
    struct stat st {};
    // A folder that already exists counts as success, even if another process has just made it; a
    // file of that name does not.
    return errno == EEXIST && ::stat(carpeta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void solo_dueno(const std::filesystem::path& ruta) {
    struct stat st {};
    if (::lstat(ruta.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode))
        ::chmod(ruta.c_str(), S_IRWXU);
    else if (S_ISREG(st.st_mode))
        ::chmod(ruta.c_str(), S_IRUSR | S_IWUSR);
}

int bloquear(const std::filesystem::path& ruta) {
    const int fd =
        ::open(ruta.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return -1;
    int r;
    do {
        // Waits until the current holder lets go; a signal only restarts the wait.
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closing the descriptor releases the lock.
void desbloquear(int descriptor) {
    ::close(descriptor);
}

}  // namespace archivos::plataforma
