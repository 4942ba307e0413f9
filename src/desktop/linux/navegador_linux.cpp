// Linux: xdg-open, started directly with an argument vector (the address never passes through a
// shell) and detached, so that a browser that stays in the foreground does not hold us.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "desktop/navegador.hpp"

namespace navegador {

void abrir(const std::string& direccion) {
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("No pude abrir el navegador.");
    pid_t hijo = ::fork();
    if (hijo < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        throw std::runtime_error("No pude abrir el navegador.");
    }
    if (hijo == 0) {
        ::close(tubo[0]);
        ::setsid();
        pid_t nieto = ::fork();
        if (nieto != 0) ::_exit(nieto < 0 ? 1 : 0);
        int nulo = ::open("/dev/null", O_RDWR);
        if (nulo >= 0) {
            ::dup2(nulo, 0);
            ::dup2(nulo, 1);
            ::dup2(nulo, 2);
        }
        char programa[] = "xdg-open";
        char* argv[] = {programa, const_cast<char*>(direccion.c_str()), nullptr};
        ::execvp(programa, argv);
        int e = errno;
        (void)!::write(tubo[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(tubo[1]);
    int estado = 0;
    while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t leidos;
    while ((leidos = ::read(tubo[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(tubo[0]);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || leidos > 0)
        throw std::runtime_error("No pude abrir el navegador (xdg-open).");
}

}  // namespace navegador
