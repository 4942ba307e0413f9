// The resident engine's lock as an open-file-description lock on a file of the runtime folder:
// the kernel drops it when the process ends, so a file left by a crashed engine blocks nothing,
// and asking (F_OFD_GETLK) neither takes nor creates anything. An engine whose graphical session
// has ended gives way to the engine of a newer session.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "desktop/candado.hpp"
#include "desktop/linux/alcance.hpp"
#include "desktop/linux/candado_linux.hpp"
#include "desktop/linux/procesos.hpp"
#include "desktop/linux/xdg.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"

namespace candado {

namespace {

namespace fs = std::filesystem;

// The held lock's descriptor, open for the life of the process; -1 while none is held.
int propio = -1;

// A folder where nobody but the user can create files: the data folder's "candado", made owner-only
// (a shared folder such as /tmp would let another user plant the file first).
fs::path carpeta_privada() {
    const fs::path carpeta = rutas::de_datos("candado");
    if (mkdir(carpeta.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (lstat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    if ((st.st_mode & 077) != 0 && chmod(carpeta.c_str(), 0700) != 0) return {};
    return carpeta;
}

// The runtime folder (the user's own by definition), else the private folder above; the file is
// opened without following links and must belong to the user.
fs::path archivo() {
    const std::string nombre = std::string(NOMBRE) + ".lock";
    if (auto r = xdg::runtime()) return *r / nombre;
    const fs::path carpeta = carpeta_privada();
    return carpeta.empty() ? fs::path() : carpeta / nombre;
}

int abrir(int modo) {
    const fs::path ruta = archivo();
    if (ruta.empty()) return -1;
    int fd = open(ruta.c_str(), modo | O_CLOEXEC | O_NOFOLLOW, 0600);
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

bool tomar(int fd) {
    struct flock l = todo_el_archivo(F_WRLCK);
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// The holder is an engine whose graphical session has ended (the user logged out and in again):
// it is stopped so that this session gets an engine. The number in the file is trusted only when
// that process of the user's holds the file open.
bool relevar_si_su_sesion_termino(int fd) {
    char texto[32] = {};
    if (pread(fd, texto, sizeof texto - 1, 0) <= 0) return false;
    const long numero = std::strtol(texto, nullptr, 10);
    if (numero <= 0 || numero == getpid()) return false;
    const auto pid = static_cast<pid_t>(numero);
    if (!procesos::del_usuario(pid) || !procesos::tiene_abierto(pid, archivo())) return false;
    const auto motivo = alcance::terminada(sesion::de_environ(procesos::entorno(pid)));
    if (!motivo) return false;
    registro::registrar("el motor anterior (proceso " + std::to_string(pid) +
                        ") quedo sin sesion grafica (" + *motivo + "), lo releva este");
    if (kill(pid, SIGKILL) != 0) return false;
    // The kernel drops the lock as the process goes.
    for (int i = 0; i < 150; ++i) {
        if (tomar(fd)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

bool reservar() {
    if (propio >= 0) return true;
    int fd = abrir(O_RDWR | O_CREAT);
    if (fd < 0) return true;  // no lock to be had: the engine runs anyway
    if (!tomar(fd)) {
        const int e = errno;
        const bool tomado = e == EAGAIN || e == EACCES;
        if (!tomado || !relevar_si_su_sesion_termino(fd)) {
            close(fd);
            return !tomado;
        }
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
