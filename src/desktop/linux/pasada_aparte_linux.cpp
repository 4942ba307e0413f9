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
#include "desktop/linux/programa_aparte.hpp"
#include "desktop/residentes.hpp"

namespace residentes {

namespace {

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

    return esperar_pasada(hijo);
}

}  // namespace residentes
