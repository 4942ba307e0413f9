// Resident engines on Linux: started detached (a new session, re-parented to init, so the caller
// never has to reap it), found through /proc among this user's processes that use this data
// folder, stopped with SIGKILL.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/linux/procesos.hpp"
#include "desktop/residentes.hpp"
#include "foundation/rutas.hpp"

namespace residentes {

namespace {

// The fields of /proc/<pid>/stat after the command name (which may hold blanks and brackets):
// state, parent, ...; empty when the process is gone.
std::string tras_el_nombre(pid_t pid) {
    const std::string stat = procesos::leer("/proc/" + std::to_string(pid) + "/stat");
    const auto cierre = stat.rfind(')');
    return cierre == std::string::npos || cierre + 2 >= stat.size() ? "" : stat.substr(cierre + 2);
}

// Whether /proc/<pid> is gone or only a zombie waiting for its parent.
bool termino(pid_t pid) {
    const std::string campos = tras_el_nombre(pid);
    return campos.empty() || campos[0] == 'Z';
}

pid_t padre_de(pid_t pid) {
    const std::string campos = tras_el_nombre(pid);
    const auto blanco = campos.find(' ');
    return blanco == std::string::npos ? 0 : std::atoi(campos.c_str() + blanco + 1);
}

}  // namespace

const char* MOTOR() {
    return "FondaliaMotor";
}

bool lanzar(const fs::path& programa, const std::vector<std::string>& argumentos) {
    // Everything the children need is built before fork: after it only async-signal-safe calls.
    const std::string ruta = programa.string();
    std::vector<std::string> textos{ruta};
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);

    int aviso[2];  // the grandchild reports a failed exec through it; closed on success
    if (pipe2(aviso, O_CLOEXEC) != 0) return false;
    pid_t hijo = fork();
    if (hijo < 0) {
        close(aviso[0]);
        close(aviso[1]);
        return false;
    }
    if (hijo == 0) {
        setsid();
        pid_t nieto = fork();
        if (nieto != 0) _exit(nieto < 0 ? 1 : 0);
        int nulo = open("/dev/null", O_RDWR);
        if (nulo >= 0) {
            dup2(nulo, 0);
            dup2(nulo, 1);
            dup2(nulo, 2);
            if (nulo > 2) close(nulo);
        }
        execv(argv[0], argv.data());
        int e = errno;
        if (write(aviso[1], &e, sizeof e) < 0) {
        }
        _exit(127);
    }
    close(aviso[1]);
    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    while ((n = read(aviso[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(aviso[0]);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && n == 0;
}

int parar(const fs::path& principal) {
    const std::string nombre_principal = principal.filename().string();
    const fs::path datos = rutas::DATOS();
    const pid_t propio = getpid();
    std::vector<pid_t> hallados, sus_padres;  // read before any is stopped
    DIR* d = opendir("/proc");
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        char* fin = nullptr;
        long numero = std::strtol(e->d_name, &fin, 10);
        if (!fin || *fin || numero <= 0 || numero == propio) continue;
        const auto pid = static_cast<pid_t>(numero);
        if (!procesos::del_usuario(pid)) continue;
        const auto argv = procesos::argumentos(pid);
        if (argv.empty()) continue;
        std::string exe = procesos::ejecutable(pid).filename().string();
        if (exe.empty()) exe = fs::path(argv[0]).filename().string();
        bool servicio = false;
        for (std::size_t i = 1; i < argv.size(); ++i)
            servicio = servicio || argv[i] == "--servicio";
        if (!(exe == MOTOR() || (exe == nombre_principal && servicio))) continue;
        // Another installation's engine (a portable copy, a test's) is none of ours.
        if (!procesos::misma_carpeta(procesos::datos(pid), datos)) continue;
        hallados.push_back(pid);
        sus_padres.push_back(padre_de(pid));
    }
    closedir(d);
    // A child of an engine with the same command line is one of its passes (see
    // correr_pasada_aparte): stopped with it, not counted as another engine.
    std::vector<pid_t> parados;
    int motores = 0;
    for (std::size_t i = 0; i < hallados.size(); ++i) {
        if (kill(hallados[i], SIGKILL) != 0) continue;
        parados.push_back(hallados[i]);
        if (std::find(hallados.begin(), hallados.end(), sus_padres[i]) == hallados.end()) ++motores;
    }
    // The lock goes with the process: wait (briefly) until they are gone, so that an install that
    // follows does not find them still holding it.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (pid_t p : parados)
        while (!termino(p) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return motores;
}

void devolver_memoria() {
    malloc_trim(0);
}

}  // namespace residentes
