// Developer's check of the text catalogue: every language against the reference one.
// Usage: fondalia-idiomas [folder]   (default: the `idiomas` folder beside the executable)
#include <cstdio>
#include <string>

#include "foundation/idiomas.hpp"

int main(int argc, char** argv) {
    if (argc > 1) idiomas::usar_carpeta(argv[1]);
    const auto fallas = idiomas::revisar();
    std::printf("%d idiomas, %d claves de referencia\n", static_cast<int>(idiomas::IDIOMAS.size()),
                static_cast<int>(idiomas::textos(idiomas::RESPALDO).size()));
    if (!fallas.empty()) {
        std::printf("\nFALLAS (%d):\n", static_cast<int>(fallas.size()));
        for (const std::string& f : fallas) std::printf("   X %s\n", f.c_str());
        return 1;
    }
    std::printf("todos completos y con los mismos marcadores\n");
    return 0;
}
