// The resident-engine executable: straight into the resident loop, one per user.
#include <string>
#include <vector>

#include "engine/servicio.hpp"

int main(int argc, char** argv) {
    return servicio::main(std::vector<std::string>(argv + 1, argv + argc));
}
