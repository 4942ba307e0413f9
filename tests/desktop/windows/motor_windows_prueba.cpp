// Checks of the resident-engine executable FondaliaMotor.exe under Wine (built with the pass of
// pasada_de_prueba.cpp): its command line, the loop's log lines, a failing pass that does not end
// the loop, a second engine that finds the lock taken and ends with status 0 and its log line, and
// the engine stopped by the process snapshot. Also the log's repair of damaged UTF-8 on Windows.
// Prints one line per check; exit status 1 when any fails.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "desktop/candado.hpp"
#include "desktop/residentes.hpp"
#include "desktop/win/hijos_win.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/registro.hpp"
#include "foundation/rutas.hpp"
#include "support/comprobaciones.hpp"

namespace fs = std::filesystem;

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

using comprobaciones::leer;

bool contiene(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

// How many log entries carry `mensaje`, each as "YYYY-MM-DD HH:MM:SS  mensaje".
int entradas(const std::string& log, const std::string& mensaje) {
    const std::regex forma("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  (.*)\r?$");
    int n = 0;
    std::smatch m;
    for (std::size_t a = 0, b; a < log.size(); a = b + 1) {
        b = log.find('\n', a);
        if (b == std::string::npos) b = log.size();
        const std::string linea = log.substr(a, b - a);
        n += std::regex_match(linea, m, forma) && m[1] == mensaje;
    }
    return n;
}

// Log entries with damaged UTF-8, and what the console shows of each.
struct Caso {
    std::string entrada, guardado;
};
const Caso CASOS[] = {
    {"sin tocar \xC3\xB1", "sin tocar \xC3\xB1"},
    {"byte suelto a\xFF"
     "b",
     "byte suelto a\xEF\xBF\xBD"
     "b"},
    {"cortado al final \xC3", "cortado al final \xEF\xBF\xBD"},
};

// Safety limit on waits for the engine: only there so that a lost engine cannot hang the run.
constexpr DWORD LIMITE = 180000;

// The bytes this program writes to its standard output when run with `modo`, through a file.
std::string salida_en_bruto(const wchar_t* modo, const fs::path& archivo) {
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    HANDLE h = CreateFileW(archivo.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &heredable,
                           CREATE_ALWAYS, 0, nullptr);
    std::wstring linea = L"\"" + rutas::ejecutable().wstring() + L"\" " + modo;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = h;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, linea.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, LIMITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(h);
    return leer(archivo);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--registrar") {
        rutas::fijar(rutas::en_carpeta(fs::temp_directory_path(), fs::temp_directory_path()));
        for (const Caso& c : CASOS) registro::registrar(c.entrada);
        return 0;
    }
    const fs::path carpeta = fs::temp_directory_path() / L"Fondalia motor \u00f1";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    const fs::path motor = carpeta / L"FondaliaMotor.exe";
    fs::copy_file(rutas::ejecutable().parent_path() / L"FondaliaMotor.exe", motor);
    // Portable: the log lies beside the executable.
    std::ofstream(carpeta / "portable.txt") << "";
    const fs::path log = carpeta / "now_playing.log";

    // --- command line ---------------------------------------------------------------------
    auto r = hijos::ejecutar(motor.wstring(), {L"--help"});
    comprobar(r.codigo == 0 && contiene(r.salida, "uso: FondaliaMotor [-h] [--paso PASO]"),
              "--help muestra el uso y sale con 0");
    r = hijos::ejecutar(motor.wstring(), {L"--paso", L"x"});
    comprobar(r.codigo == 2 && contiene(r.error, "argumento --paso: valor entero no valido: 'x'"),
              "--paso x es un error de uso (2)");
    r = hijos::ejecutar(motor.wstring(), {L"--otra"});
    comprobar(r.codigo == 2 && contiene(r.error, "argumento no reconocido: --otra"),
              "un argumento desconocido es un error de uso (2)");
    comprobar(!candado::hay_uno_corriendo(), "nada de eso toma el candado");

    // --- the loop, a failing pass, a second engine ------------------------------------------
    HANDLE pasadas = CreateSemaphoreW(nullptr, 0, 1000, L"FondaliaPruebaPasadas");
    comprobar(residentes::lanzar(motor, {"--paso", "1"}), "lanzar FondaliaMotor.exe --paso 1");
    // The second pass fails; a third one shows that the loop went on.
    bool tres = true;
    for (int i = 0; i < 3; ++i)
        tres = tres && WaitForSingleObject(pasadas, LIMITE) == WAIT_OBJECT_0;
    comprobar(tres, "tres pasadas, aunque la segunda falla");
    comprobar(candado::hay_uno_corriendo(), "el motor tiene el candado");
    r = hijos::ejecutar(motor.wstring(), {});
    comprobar(r.codigo == 0 && contiene(r.salida, "ya habia un servicio corriendo, este se cierra"),
              "un segundo motor sale con 0 y lo dice: " +
                  r.salida.substr(0, r.salida.find_last_not_of("\r\n") + 1));
    comprobar(residentes::parar(carpeta / L"Fondalia.exe") == 1, "parar detiene el motor");
    comprobar(!candado::hay_uno_corriendo(), "sin motor, el candado queda libre");

    const std::string texto = leer(log);
    comprobar(entradas(texto, "servicio en marcha, cada 1 segundos") == 1,
              "el log dice que el servicio arranca, una vez");
    comprobar(entradas(texto, "error en la pasada: pasada de prueba fallida") == 1,
              "el log lleva la pasada fallida");
    comprobar(entradas(texto, "ya habia un servicio corriendo, este se cierra") == 1,
              "el log lleva la salida del segundo motor");
    if (fallos) std::printf("--- now_playing.log\n%s---\n", texto.c_str());

    // --- the log's text on Windows --------------------------------------------------------
    // What reaches the console is valid UTF-8 (the file keeps the bytes until it is cut back).
    const std::string consola = salida_en_bruto(L"--registrar", carpeta / "consola.txt");
    for (const Caso& c : CASOS)
        comprobar(entradas(consola, c.guardado) == 1, "la consola recibe: " + c.guardado);

    CloseHandle(pasadas);
    fs::remove_all(carpeta, ec);
    return fallos ? 1 : 0;
}
