// Each pass of the resident loop in a child process of its own. A pass touches a great deal
// (TLS, text services, fonts, image codecs) that the loop never needs again until the next pass;
// run in the loop's process, those pages and caches would stay resident for days. Forked, the
// child pays for them and gives them all back when it ends, and the loop's process keeps only
// the loop. A pass that crashes ends its child, not the engine.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "desktop/linux/candado_linux.hpp"
#include "desktop/residentes.hpp"

namespace residentes {

namespace {

// Whatever sits in the standard buffers is written now, so that a child, which starts with a
// copy of them, never writes it a second time.
void vaciar_salidas() {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

std::string por_senal(int senal) {
    std::string texto = "la pasada termino por la senal " + std::to_string(senal);
    if (const char* nombre = sigabbrev_np(senal)) texto += std::string(" (SIG") + nombre + ")";
    return texto;
}

// The child's side: it never returns into the caller's frames (which belong to the loop) and
// ends with _exit, so that the parent's exit handlers and static destructors do not run twice.
[[noreturn]] void en_el_hijo(pid_t padre, const std::function<void()>& pasada) {
    // Stopping the engine stops its pass too, as when the pass ran inside it; the check covers
    // a parent that ended before the request was made.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != padre) _exit(1);
    candado::cerrar_copia_heredada();
    int estado = 0;
    try {
        pasada();
    } catch (...) {
        estado = 1;
    }
    vaciar_salidas();  // what the pass wrote, written once, by the pass
    _exit(estado);
}

}  // namespace

std::optional<std::string> correr_pasada_aparte(const std::function<void()>& pasada) {
    vaciar_salidas();
    const pid_t padre = getpid();
    const pid_t hijo = fork();
    if (hijo < 0)
        return "no pude crear el proceso de la pasada: " + std::string(std::strerror(errno));
    if (hijo == 0) en_el_hijo(padre, pasada);

    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0)
        if (errno != EINTR)
            return "no pude esperar el proceso de la pasada: " + std::string(std::strerror(errno));
    if (WIFSIGNALED(estado)) return por_senal(WTERMSIG(estado));
    if (WIFEXITED(estado) && WEXITSTATUS(estado) != 0)
        return "la pasada termino con el estado " + std::to_string(WEXITSTATUS(estado));
    return std::nullopt;
}

}  // namespace residentes
