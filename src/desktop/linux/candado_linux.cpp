// The resident engine's lock as an open-file-description lock on a file of the runtime folder:
// the kernel drops it when the process ends, so a file left by a crashed engine blocks nothing,
// and asking (F_OFD_GETLK) neither takes nor creates anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "desktop/candado.hpp"
#include "desktop/linux/candado_linux.hpp"
#include "desktop/linux/xdg.hpp"

namespace candado {

namespace {

namespace fs = std::filesystem;

// The held lock's descriptor, open for the life of the process; -1 while none is held.
int propio = -1;

// Without a runtime folder, the shared temporary folder with the user's number in the name;
// the file is opened without following links and must belong to the user.
fs::path archivo() {
    const std::string nombre = std::string(NOMBRE) + ".lock";
    if (auto r = xdg::runtime()) return *r / nombre;
    return fs::temp_directory_path() /
           (std::string(NOMBRE) + "-" + std::to_string(getuid()) + ".lock");
}

int abrir(int modo) {
    int fd = open(archivo().c_str(), modo | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

struct flock todo_el_archivo(short tipo) {
    struct flock l {};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return l;
}

}  // namespace

bool reservar() {
    if (propio >= 0) return true;
    int fd = abrir(O_RDWR | O_CREAT);
    if (fd < 0) return true;  // no lock to be had: the engine runs anyway
    struct flock l = todo_el_archivo(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &l) != 0) {
        const int e = errno;
        close(fd);
        return !(e == EAGAIN || e == EACCES);
    }
    // The holder's process number, for people looking at the file.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0 && write(fd, pid.data(), pid.size()) < 0) {
    }
    propio = fd;  // held open for the life of the process
    return true;
}

void cerrar_copia_heredada() {
    if (propio < 0) return;
    close(propio);
    propio = -1;
}

bool hay_uno_corriendo() {
    int fd = abrir(O_RDONLY);
    if (fd < 0) return false;
    struct flock l = todo_el_archivo(F_WRLCK);
    const bool tomado = fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    close(fd);
    return tomado;
}

}  // namespace candado
