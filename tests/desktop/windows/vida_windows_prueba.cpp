// Checks of the Windows engine-life layer that Wine can run: the package query, the resident
// lock across processes, the task definition accepted by `schtasks /Create /XML`, shortcuts
// written and read back through the shell link object, and resident processes found and stopped.
// The program doubles as its own child processes (see `hijo`). Prints one line per check; exit
// status 1 when any fails.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/accesos.hpp"
#include "desktop/candado.hpp"
#include "desktop/paquete.hpp"
#include "desktop/residentes.hpp"
#include "desktop/tarea.hpp"
#include "desktop/win/hijos_win.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"

namespace fs = std::filesystem;

namespace {

int fallos = 0;

void comprobar(bool bien, const std::string& que) {
    std::printf("%s %s\n", bien ? "ok   " : "FALLO", que.c_str());
    std::fflush(stdout);
    if (!bien) ++fallos;
}

// What one shortcut holds, read through the shell's link object.
struct Enlace {
    std::wstring destino, argumentos, carpeta, descripcion, icono;
    bool leido = false;
};

Enlace leer_enlace(const fs::path& p) {
    Enlace e;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* archivo = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&archivo))) &&
        SUCCEEDED(archivo->Load(p.c_str(), STGM_READ))) {
        wchar_t t[MAX_PATH * 2] = {};
        int indice = 0;
        link->GetPath(t, MAX_PATH * 2, nullptr, SLGP_RAWPATH), e.destino = t, t[0] = 0;
        link->GetArguments(t, MAX_PATH * 2), e.argumentos = t, t[0] = 0;
        link->GetWorkingDirectory(t, MAX_PATH * 2), e.carpeta = t, t[0] = 0;
        link->GetDescription(t, MAX_PATH * 2), e.descripcion = t, t[0] = 0;
        link->GetIconLocation(t, MAX_PATH * 2, &indice), e.icono = t;
        e.leido = true;
    }
    if (archivo) archivo->Release();
    if (link) link->Release();
    CoUninitialize();
    return e;
}

// The child modes: "--reservar" reports whether it got the lock (exit 0 yes, 3 no); any other
// argument waits to be stopped.
int hijo(const std::wstring& modo) {
    if (modo == L"--reservar") {
        if (candado::reservar()) return 0;
        std::printf("ya habia un servicio corriendo, este se cierra\n");
        return 3;
    }
    Sleep(60000);
    return 0;
}

std::wstring arg(int i) {
    int n = 0;
    LPWSTR* v = CommandLineToArgvW(GetCommandLineW(), &n);
    std::wstring r = i < n ? v[i] : L"";
    LocalFree(v);
    return r;
}

}  // namespace

int main() {
    if (const std::wstring modo = arg(1); !modo.empty()) return hijo(modo);

    const fs::path yo = rutas::ejecutable();
    const fs::path carpeta = fs::temp_directory_path() / L"Fondalia R&B l'ecran \u00f1";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);

    // --- command-line quoting -------------------------------------------------------------
    for (const std::wstring a :
         {L"", L"a b", L"dijo \"hola\"", L"C:\\x y\\", L"\\\\\"", L"\u00f1 &"}) {
        const std::wstring linea = L"p.exe " + hijos::citar(a);
        int n = 0;
        LPWSTR* v = CommandLineToArgvW(linea.c_str(), &n);
        comprobar(n == 2 && std::wstring(v[1]) == a, "citar: " + hijos::utf8(a));
        LocalFree(v);
    }

    // --- package --------------------------------------------------------------------------
    comprobar(!paquete::EMPAQUETADA() && !paquete::nombre_completo(), "sin paquete");

    // --- the lock -------------------------------------------------------------------------
    comprobar(!candado::hay_uno_corriendo(), "sin motor, nadie tiene el candado");
    comprobar(!candado::hay_uno_corriendo(), "preguntar no crea el mutex");
    auto r = hijos::ejecutar(yo.wstring(), {L"--reservar"});
    comprobar(r.codigo == 0, "tras preguntar, un motor toma el candado");
    comprobar(candado::reservar(), "este proceso toma el candado");
    comprobar(candado::hay_uno_corriendo(), "con el candado tomado, hay uno corriendo");
    r = hijos::ejecutar(yo.wstring(), {L"--reservar"});
    comprobar(r.codigo == 3 && r.salida.find("ya habia un servicio corriendo") != std::string::npos,
              "un segundo motor no lo toma");

    // --- the task -------------------------------------------------------------------------
    const fs::path programa = carpeta / L"Fondalia.exe";
    fs::copy_file(yo, programa);
    r = {};
    const tarea::Resultado t = tarea::registrar(programa);
    comprobar(t.codigo == 0, "schtasks /Create /XML acepta la definicion (" +
                                 std::to_string(t.codigo) + "): " + t.salida + t.error);
    comprobar(tarea::activa(), "schtasks /Query encuentra la tarea");
    const auto comando = tarea::comando();
    if (comando)
        comprobar(tarea::mismo_programa(*comando, programa),
                  "el comando leido es el programa: " + *comando);
    else
        std::printf("nota  schtasks /Query /XML no da la definicion aqui\n");
    comprobar(tarea::mismo_programa(hijos::utf8(L"C:/X/FONDALIA.EXE"), L"c:\\x\\fondalia.exe"),
              "mayusculas y separadores no cuentan");
    comprobar(tarea::borrar().codigo == 0, "schtasks /Delete");
    comprobar(!tarea::activa() && !tarea::comando(), "sin tarea, nada");

    // --- shortcuts ------------------------------------------------------------------------
    SetEnvironmentVariableW(L"APPDATA", (carpeta / L"appdata").c_str());
    _wputenv_s(L"APPDATA", (carpeta / L"appdata").c_str());
    comprobar(!accesos::en_el_menu() && !accesos::arranca_con_windows(), "sin accesos");
    comprobar(accesos::poner_en_el_menu() && accesos::en_el_menu(), "acceso del menu escrito");
    Enlace e = leer_enlace(accesos::MENU_INICIO());
    comprobar(e.leido && fs::path(e.destino) == yo && e.argumentos.empty() &&
                  fs::path(e.carpeta) == yo.parent_path() && e.descripcion == L"Fondalia",
              "acceso del menu: " + hijos::utf8(e.destino) + " [" + hijos::utf8(e.argumentos) +
                  "] en " + hijos::utf8(e.carpeta));
    comprobar(e.icono.empty(), "sin archivo de icono no hay icono");
    comprobar(accesos::arrancar_con_windows(true) && accesos::arranca_con_windows(),
              "acceso de inicio");
    e = leer_enlace(accesos::ARRANQUE());
    comprobar(e.leido && e.argumentos == L"--bandeja" && e.descripcion == L"Fondalia",
              "acceso de inicio con --bandeja");
    comprobar(accesos::arrancar_con_windows(false) && !accesos::arranca_con_windows(),
              "inicio quitado");
    comprobar(accesos::arrancar_con_windows(false), "quitar lo que no esta tambien sale bien");

    // --- resident processes ---------------------------------------------------------------
    const fs::path motor = carpeta / L"FondaliaMotor.exe";
    fs::copy_file(yo, motor);
    comprobar(residentes::lanzar(motor, {"--dormir"}), "lanzar FondaliaMotor.exe");
    comprobar(residentes::lanzar(programa, {"--servicio", "--dormir"}),
              "lanzar Fondalia.exe --servicio");
    comprobar(residentes::lanzar(programa, {"--dormir"}), "lanzar Fondalia.exe sin --servicio");
    Sleep(1000);
    const int parados = residentes::parar(programa);
    comprobar(parados == 2,
              "parar detiene los dos motores y deja el otro: " + std::to_string(parados));
    comprobar(residentes::parar(programa) == 0, "ya no queda ninguno");
    comprobar(!residentes::lanzar(carpeta / L"no existe.exe", {}), "lanzar lo que no existe falla");

    Sleep(500);
    fs::remove_all(carpeta, ec);
    return fallos ? 1 : 0;
}
