/*
 * Runs one program to its end and collects its two outputs through separate pipes. The child is
 * spawned, both pipes are drained together until they end or the deadline passes, and then the
 * child is reaped and its fate coded into one status number. Failures to start come back as status
 * 127 with a message, in the same form as a program's own failure.
 */
#include "desktop/linux/proceso.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace proceso {

namespace {

// Resetting to -1 makes a second call harmless, makes poll skip the entry, and lets the reading
// loop see that a pipe is done.
void cerrar(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

Resultado ejecutar(const Argumentos& argv, int segundos) {
    Resultado r;
    if (argv.empty()) return {127, "", "nada que ejecutar"};
    int salida[2] = {-1, -1}, error[2] = {-1, -1};
    // Close-on-exec removes the original pipe ends from the child; the copies made by dup2 on 1
    // and 2 don't carry the flag and stay open.
    if (pipe2(salida, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) {
        cerrar(salida[0]), cerrar(salida[1]), cerrar(error[0]), cerrar(error[1]);
        return {127, "", "no pude crear tuberias"};
    }
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acciones, salida[1], 1);
    posix_spawn_file_actions_adddup2(&acciones, error[1], 2);

    // These pointers borrow the strings of `argv`, which outlives the spawn; the list must end in
    // a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t hijo = 0;
    int fallo = posix_spawnp(&hijo, args[0], &acciones, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    // The parent's write ends must go before reading, or the pipes would never report their end.
    cerrar(salida[1]);
    cerrar(error[1]);
    if (fallo != 0) {
        cerrar(salida[0]);
        cerrar(error[0]);
        return {127, "", "no pude ejecutar " + argv[0]};
    }

    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    bool vencido = false;
    // Both pipes are read in one loop because a child blocked on a full error pipe would never
    // finish its standard output.
    while (salida[0] >= 0 || error[0] >= 0) {
        pollfd fds[2] = {{salida[0], POLLIN, 0}, {error[0], POLLIN, 0}};
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                         limite - std::chrono::steady_clock::now())
                         .count();
        if (resta <= 0) {
            vencido = true;
            break;
        }
        int n = poll(fds, 2, static_cast<int>(resta));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char bufer[4096];
            ssize_t leidos = read(fds[i].fd, bufer, sizeof bufer);
            if (leidos > 0) {
                (i == 0 ? r.salida : r.error).append(bufer, static_cast<std::size_t>(leidos));
            } else if (leidos == 0 || errno != EINTR) {
                // Zero bytes means the writers are gone; an interrupted read leaves the pipe open
                // for the next round.
                cerrar(i == 0 ? salida[0] : error[0]);
            }
        }
    }
    cerrar(salida[0]);
    cerrar(error[0]);
    // Killing comes before waitpid, which would otherwise wait for a child that is still running.
    if (vencido) kill(hijo, SIGKILL);
    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    // Checked first, since the killed child would otherwise report 128 + 9 = 137 instead of 124.
    if (vencido)
        r.estado = 124;
    else if (WIFEXITED(estado))
        r.estado = WEXITSTATUS(estado);
    else if (WIFSIGNALED(estado))
        r.estado = 128 + WTERMSIG(estado);
    return r;
}

// Leading blank lines are skipped: "\n error: x\nmore" gives "error: x".
std::string primera_linea(const std::string& texto) {
    std::size_t inicio = texto.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos) return "";
    std::size_t fin = texto.find_first_of("\r\n", inicio);
    return texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
}

}  // namespace proceso
