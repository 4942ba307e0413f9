/*
 * Swaps the engine's pieces for fakes that answer from the fixture's fields and record what they
 * were asked, so a test sets the answers, runs a pass and checks the records. The fakes keep a
 * pointer to the fixture, which is why TearDown puts the real pieces back before it is destroyed.
 */
#include "motor_prueba.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/rutas.hpp"

namespace prueba {

namespace fs = std::filesystem;

void ConMotor::SetUp() {
    ConDatos::SetUp();
    now_playing::sembrar(7);
    now_playing::Piezas p;
    p.sonando = [this](const Config&) {
        if (falla_sonando) throw std::runtime_error(*falla_sonando);
        return suena;
    };
    p.interrumpir = [this](const Config&, const now_playing::Actual& a, bool) {
        interrupciones.push_back(a);
        orden.push_back("interrumpir");
    };
    p.generar = [this](const Config&, const std::string& tipo, const std::string& periodo,
                       int cantidad) -> std::optional<fs::path> {
        const std::string clave = tipo + "|" + periodo + "|" + std::to_string(cantidad);
        generados.push_back(clave);
        // Renders in a row count as one entry: two renders, an interruption and a render give
        // "rotacion", "interrumpir", "rotacion".
        if (orden.empty() || orden.back() != "rotacion") orden.push_back("rotacion");
        auto it = respuestas.find(clave);
        if (it == respuestas.end()) return std::nullopt;
        // An error wins over a path when a test sets both.
        if (it->second.error) throw std::runtime_error(*it->second.error);
        return it->second.ruta;
    };
    now_playing::usar_piezas(p);
}

void ConMotor::TearDown() {
    now_playing::usar_piezas(now_playing::piezas_reales());
}

std::vector<std::string> ConMotor::log() const {
    std::vector<std::string> mensajes;
    std::istringstream texto(leer(rutas::LOG()));
    // A stamp takes 19 characters and two spaces, so the message starts at 21; the length is
    // tested first to keep the other two checks in range.
    for (std::string linea; std::getline(texto, linea);) {
        // A message with line breaks continues on lines of its own, without a stamp.
        const bool con_hora = linea.size() >= 21 && linea[4] == '-' && linea.substr(19, 2) == "  ";
        mensajes.push_back(con_hora ? linea.substr(21) : linea);
    }
    return mensajes;
}

fs::path ConMotor::fondo(const std::string& nombre) const {
    const fs::path p = tmp.ruta() / "fotos" / "Fondalia" / "resumen" / nombre;
    escribir(p, "jpeg");
    return p;
}

std::vector<std::string> ConMotor::items(int n, const std::string& prefijo) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(prefijo + "|7day|" + std::to_string(i));
    return v;
}

}  // namespace prueba
