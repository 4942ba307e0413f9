// fondalia-mundo-falso: serves the sample listening world on 127.0.0.1 until it is stopped
// (SIGINT or SIGTERM). For the demo and for trying the program without an account or a network.
//
//   fondalia-mundo-falso [--datos mundo.json] [--carpeta DIR] [--puerto N]
//                        [--sonando "artista|album|tema"] [--caido]
//
// It prints its base address; with --carpeta it writes there (and nowhere else) the files
// "servicios.json" (pointing every service at the world) and "mundo.url" (the address).
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/rutas.hpp"
#include "mundo/mundo_falso.hpp"

namespace fs = std::filesystem;

namespace {

int uso(const std::string& que) {
    std::cerr << "uso: fondalia-mundo-falso [--datos ARCHIVO] [--carpeta DIR] [--puerto N]\n"
                 "                          [--sonando \"artista|album|tema\"] [--caido]\n"
              << (que.empty() ? "" : "fondalia-mundo-falso: error: " + que + "\n");
    return 2;
}

std::optional<mundo::Tema> tema_de(const std::string& texto) {
    if (texto.empty()) return std::nullopt;
    std::vector<std::string> partes;
    std::size_t desde = 0;
    for (;;) {
        const std::size_t barra = texto.find('|', desde);
        partes.push_back(texto.substr(desde, barra - desde));
        if (barra == std::string::npos) break;
        desde = barra + 1;
    }
    partes.resize(3);
    return mundo::Tema{partes[0], partes[1], partes[2]};
}

void escribir(const fs::path& archivo, const std::string& texto) {
    std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
    f << texto;
    if (!f) throw std::runtime_error("no pude escribir " + archivo.string());
}

}  // namespace

int main(int argc, char** argv) {
    fs::path datos = rutas::carpeta_del_programa() / "mundo" / "mundo.json";
    std::optional<fs::path> carpeta;
    int puerto = 0;
    std::string sonando;
    bool caido = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool con_valor =
            a == "--datos" || a == "--carpeta" || a == "--puerto" || a == "--sonando";
        if (con_valor && i + 1 >= argc) return uso(a + " necesita un valor");
        if (a == "--datos")
            datos = argv[++i];
        else if (a == "--carpeta")
            carpeta = fs::path(argv[++i]);
        else if (a == "--puerto")
            puerto = std::atoi(argv[++i]);
        else if (a == "--sonando")
            sonando = argv[++i];
        else if (a == "--caido")
            caido = true;
        else if (a == "-h" || a == "--help")
            return uso(""), 0;
        else
            return uso("argumento no reconocido: " + a);
    }

    // Blocked before the server's thread starts, so that only sigwait below receives them.
    sigset_t senales;
    sigemptyset(&senales);
    sigaddset(&senales, SIGINT);
    sigaddset(&senales, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);

    try {
        mundo::MundoFalso mundo(datos, puerto);
        mundo.sonar(tema_de(sonando));
        mundo.caer(caido);
        if (carpeta) {
            fs::create_directories(*carpeta);
            escribir(*carpeta / "servicios.json", mundo.servicios_json() + "\n");
            escribir(*carpeta / "mundo.url", mundo.base() + "\n");
        }
        std::cout << "mundo falso en " << mundo.base() << std::endl;
        int recibida = 0;
        sigwait(&senales, &recibida);
        std::cout << "mundo falso: " << mundo.pedidos().size() << " peticiones atendidas"
                  << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "fondalia-mundo-falso: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
