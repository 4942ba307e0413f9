// Giving the desktop back on Windows: the slideshow script beside the executable switches
// Windows' own slideshow back on.
#include "desktop/escritorio_previo.hpp"
#include "desktop/win/hijos_win.hpp"
#include "foundation/rutas.hpp"

namespace escritorio_previo {

namespace {

std::string sin_extremos(const std::string& s) {
    auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

void recordar() {}

Devuelto devolver(int minutos) {
    const auto guion = rutas::carpeta_del_programa() / "aplicar_presentacion.ps1";
    hijos::Resultado r;
    try {
        r = hijos::ejecutar(hijos::del_sistema(L"WindowsPowerShell\\v1.0\\powershell.exe"),
                            {L"-NoProfile", L"-NonInteractive", L"-ExecutionPolicy", L"Bypass",
                             L"-File", guion.wstring(), L"-Minutos", std::to_wstring(minutos)},
                            120);
    } catch (const hijos::NoCorrio& e) {
        throw std::runtime_error(e.what());
    }
    std::string texto = sin_extremos(r.salida);
    if (texto.empty()) texto = sin_extremos(r.error);
    // The script ends with 0 only once the slideshow is on; anything else is its failure, and
    // the log must not claim that the slideshow came back.
    if (r.codigo == 0) return {texto, "vuelve la presentacion de Windows"};
    return {texto, "no volvio la presentacion de Windows (" +
                       (texto.empty() ? "estado " + std::to_string(r.codigo) : texto) + ")"};
}

}  // namespace escritorio_previo
