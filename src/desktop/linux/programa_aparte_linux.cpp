// A pass as a program of its own, started and waited for; and what every pass in a process of
// its own shares: buffers written before the fork, and the report of how the pass ended. Apart
// from the resident loop's code so that the small listener links none of it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "desktop/linux/programa_aparte.hpp"

extern char** environ;

namespace residentes {

namespace {

std::string por_senal(int senal) {
    std::string texto = "la pasada termino por la senal " + std::to_string(senal);
    if (const char* nombre = sigabbrev_np(senal)) texto += std::string(" (SIG") + nombre + ")";
    return texto;
}

// The name part of "NOMBRE=valor", with its "=".
std::string_view nombre_de(std::string_view variable) {
    const auto igual = variable.find('=');
    return igual == std::string_view::npos ? variable : variable.substr(0, igual + 1);
}

}  // namespace

void vaciar_salidas() {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

std::optional<std::string> esperar_pasada(pid_t hijo) {
    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0)
        if (errno != EINTR)
            return "no pude esperar el proceso de la pasada: " + std::string(std::strerror(errno));
    if (WIFSIGNALED(estado)) return por_senal(WTERMSIG(estado));
    if (WIFEXITED(estado) && WEXITSTATUS(estado) != 0)
        return "la pasada termino con el estado " + std::to_string(WEXITSTATUS(estado));
    return std::nullopt;
}

std::optional<std::string> correr_programa_aparte(const std::filesystem::path& programa,
                                                  const std::vector<std::string>& argumentos,
                                                  const std::vector<std::string>& entorno) {
    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> textos{programa.string()};
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);
    std::vector<std::string> propias = entorno;
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const auto nombre = nombre_de(*e);
        const bool tapada = std::any_of(entorno.begin(), entorno.end(), [&](const std::string& v) {
            return nombre_de(v) == nombre;
        });
        if (!tapada) envp.push_back(*e);
    }
    for (auto& v : propias) envp.push_back(v.data());
    envp.push_back(nullptr);

    vaciar_salidas();
    const pid_t padre = getpid();
    const pid_t hijo = fork();
    if (hijo < 0)
        return "no pude crear el proceso de la pasada: " + std::string(std::strerror(errno));
    if (hijo == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // kept across exec: it never outlives its caller
        if (getppid() != padre) _exit(1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return esperar_pasada(hijo);
}

}  // namespace residentes
