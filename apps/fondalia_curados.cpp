// fondalia-curados: composes the albums of a list into the curated folder.
//
//   fondalia-curados [--lista discos.txt] [--limite N] [--forzar] [--salida CARPETA]
#include <cstdlib>
#include <iostream>
#include <string>

#include "foundation/rutas.hpp"
#include "rendering/curados.hpp"

namespace {

// Prints to standard error, adding the second line only when there is an error to tell. It returns
// 2 so that a bad argument can end main with `return uso(...)`; the help branch drops that value
// and returns 0.
int uso(const std::string& error) {
    std::cerr << "uso: fondalia-curados [-h] [--lista LISTA] [--limite LIMITE] [--forzar] "
                 "[--salida SALIDA]\n";
    if (!error.empty()) std::cerr << "fondalia-curados: error: " << error << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const auto programa = rutas::carpeta_del_programa();
    generar_fondos::OpcionesLote op;
    // Both defaults sit beside the program, whatever the working directory; only the list can be
    // changed by an option.
    op.lista = programa / "discos.txt";
    op.manifiesto = programa / "manifiesto.json";
    bool con_salida = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool con_valor = a == "--lista" || a == "--limite" || a == "--salida";
        // Checked before the branches so that their `argv[++i]` stays in range: with `--limite`
        // last, i + 1 equals argc and the run stops here.
        if (con_valor && i + 1 >= argc) return uso("el argumento " + a + " necesita un valor");
        if (a == "-h" || a == "--help") {
            uso("");
            return 0;
        } else if (a == "--lista") {
            op.lista = std::filesystem::u8path(argv[++i]);
        } else if (a == "--limite") {
            const std::string v = argv[++i];
            char* fin = nullptr;
            const long n = std::strtol(v.c_str(), &fin, 10);
            // For "12x", fin stops at the x and the value is refused. Empty text would leave fin
            // on the terminator, hence its own test.
            if (v.empty() || *fin != '\0') return uso("argumento --limite: numero no valido: " + v);
            op.limite = static_cast<int>(n);
        } else if (a == "--forzar") {
            op.forzar = true;
        } else if (a == "--salida") {
            op.salida = std::filesystem::u8path(argv[++i]);
            con_salida = true;
        } else {
            return uso("argumento no reconocido: " + a);
        }
    }
    try {
        // Asked for only without --salida, and inside the try so that an exception from it also
        // ends with status 1.
        if (!con_salida) op.salida = rutas::CURADOS();
        generar_fondos::lote(op, std::cout);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "fondalia-curados: " << e.what() << '\n';
        return 1;
    }
}
