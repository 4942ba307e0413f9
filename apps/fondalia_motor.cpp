// The resident-engine executable: straight into the resident loop, one per user.
#include <string>
#include <vector>

#include "consola.hpp"
#include "engine/servicio.hpp"

int main(int argc, char** argv) {
    unirse_a_la_consola_del_padre();
    return servicio::main(std::vector<std::string>(argv + 1, argv + argc));
}
