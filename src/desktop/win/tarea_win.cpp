// The schedule as a Task Scheduler task, registered from its XML definition through `schtasks`
// (the battery settings cannot be given as options of the tool).
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "desktop/tarea.hpp"
#include "desktop/tarea_xml.hpp"
#include "desktop/win/hijos_win.hpp"

namespace tarea {

namespace {

std::optional<std::string> variable(const wchar_t* nombre) {
    const wchar_t* v = _wgetenv(nombre);
    if (!v || !*v) return std::nullopt;
    return hijos::utf8(v);
}

Resultado schtasks(const std::vector<std::wstring>& argumentos) {
    try {
        auto r = hijos::ejecutar(hijos::del_sistema(L"schtasks.exe"), argumentos);
        return {r.codigo, r.salida, r.error};
    } catch (const hijos::NoCorrio& e) {
        return {1, "", e.what()};
    }
}

// A new file in the temporary folder whose name ends in ".xml".
fs::path temporal_xml() {
    static std::atomic<unsigned> cuenta{0};
    std::error_code ec;
    const fs::path carpeta = fs::temp_directory_path(ec);
    for (;;) {
        const fs::path p =
            carpeta / ("fondalia-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount64()) + "-" + std::to_string(cuenta++) + ".xml");
        if (!fs::exists(p, ec)) return p;
    }
}

std::wstring comparable(const fs::path& p) {
    std::error_code ec;
    std::wstring w = fs::absolute(p, ec).lexically_normal().make_preferred().wstring();
    CharLowerBuffW(w.data(), static_cast<DWORD>(w.size()));
    return w;
}

}  // namespace

bool disponible() {
    return true;
}

Resultado registrar(const fs::path& programa) {
    const std::string xml = definicion(usuario(variable(L"USERDOMAIN"), variable(L"USERNAME")),
                                       hijos::utf8(programa.wstring()), "--una-vez");
    const fs::path archivo = temporal_xml();
    Resultado r;
    {
        std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
        f << utf16le_con_bom(xml);
        f.close();
        if (!f) r = {1, "", "no pude escribir " + hijos::utf8(archivo.wstring())};
    }
    if (r.codigo == 0)
        r = schtasks({L"/Create", L"/TN", hijos::ancho(NOMBRE), L"/XML", archivo.wstring(), L"/F"});
    std::error_code ec;
    fs::remove(archivo, ec);
    return r;
}

namespace {

// The registered task's definition, or nothing. A query that succeeds without showing the task
// is no task: Wine's schtasks answers every query so, and taking that for a task registered for
// another program made the window register one by itself.
std::optional<std::string> registrada() {
    Resultado r = schtasks({L"/Query", L"/TN", hijos::ancho(NOMBRE), L"/XML"});
    if (r.codigo != 0 || r.salida.find("<Task") == std::string::npos) return std::nullopt;
    return std::move(r.salida);
}

}  // namespace

bool activa() {
    return registrada().has_value();
}

std::optional<std::string> comando() {
    const auto xml = registrada();
    if (!xml) return std::nullopt;
    return comando_en_xml(*xml);
}

bool mismo_programa(const std::string& comando, const fs::path& programa) {
    return !comando.empty() && comparable(fs::path(hijos::ancho(comando))) == comparable(programa);
}

bool pasada_sin_sesion() {
    return false;
}

Resultado borrar() {
    return schtasks({L"/Delete", L"/TN", hijos::ancho(NOMBRE), L"/F"});
}

}  // namespace tarea
