// Checks of the Windows engine-life layer that Wine can run: the package query, the resident
// lock across processes, the task definition accepted by `schtasks /Create /XML` and gone after
// `/Delete` (seen through the Task Scheduler's own interface), the tool's calls and the definition
// handed to it (through a recording stand-in, since Wine's tool cannot query a task), shortcuts
// written and read back through the shell link object, and resident processes found and stopped.
// The program doubles as its own child processes (see `hijo`). Prints one line per check; exit
// status 1 when any fails.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <taskschd.h>
#include <tlhelp32.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/accesos.hpp"
#include "desktop/candado.hpp"
#include "desktop/paquete.hpp"
#include "desktop/residentes.hpp"
#include "desktop/tarea.hpp"
#include "desktop/tarea_xml.hpp"
#include "desktop/win/hijos_win.hpp"
#include "desktop/win/residentes_win.hpp"
#include "foundation/ejecutable.hpp"
#include "foundation/rutas.hpp"
#include "support/comprobaciones.hpp"

namespace fs = std::filesystem;

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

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

// Whether the Task Scheduler holds a task of that name in its root folder, asked through its own
// interface rather than through the tool under test.
bool en_el_programador(const wchar_t* nombre) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskService* servicio = nullptr;
    ITaskFolder* carpeta = nullptr;
    IRegisteredTask* tarea = nullptr;
    VARIANT nada;
    VariantInit(&nada);
    BSTR raiz = SysAllocString(L"\\");
    BSTR nombre_b = SysAllocString(nombre);
    const bool hay =
        SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskService, reinterpret_cast<void**>(&servicio))) &&
        SUCCEEDED(servicio->Connect(nada, nada, nada, nada)) &&
        SUCCEEDED(servicio->GetFolder(raiz, &carpeta)) &&
        SUCCEEDED(carpeta->GetTask(nombre_b, &tarea));
    SysFreeString(raiz);
    SysFreeString(nombre_b);
    if (tarea) tarea->Release();
    if (carpeta) carpeta->Release();
    if (servicio) servicio->Release();
    CoUninitialize();
    return hay;
}

using comprobaciones::leer;

std::vector<std::string> lineas(const std::string& texto) {
    std::vector<std::string> r;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

std::vector<std::string> partes(const std::string& linea) {
    std::vector<std::string> r;
    std::size_t a = 0;
    for (std::size_t b; (b = linea.find('|', a)) != std::string::npos; a = b + 1)
        r.push_back(linea.substr(a, b - a));
    r.push_back(linea.substr(a));
    return r;
}

// UTF-16LE bytes after a byte-order mark, as UTF-8; nothing without the mark.
std::optional<std::string> desde_utf16(const std::string& b) {
    if (b.size() < 2 || b[0] != '\xFF' || b[1] != '\xFE' || b.size() % 2) return std::nullopt;
    std::wstring w((b.size() - 2) / 2, L'\0');
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<wchar_t>(static_cast<unsigned char>(b[2 + 2 * i]) |
                                    (static_cast<unsigned char>(b[3 + 2 * i]) << 8));
    return hijos::utf8(w);
}

// Run as "Fondalia.exe --tarea-grabada" beside the recording stand-in of the scheduler's tool
// (schtasks_grabador.cpp), first checking that the stand-in is not picked up from there, then
// with it in place of the system's tool: registers, reads back and deletes the task, and checks
// every call and the definition file the stand-in received. Returns how many checks failed.
int tarea_grabada() {
    const fs::path yo = rutas::ejecutable();
    const fs::path aqui = yo.parent_path();
    // A program named like the tool, planted beside ours, is never run: tools are started from
    // the system folder by full path.
    {
        const tarea::Resultado sistema = tarea::borrar();
        comprobar(!fs::exists(aqui / "schtasks.log"),
                  "un schtasks.exe junto al programa no se ejecuta (" +
                      std::to_string(sistema.codigo) + ")");
    }
    // The recording stand-in, put where the system's tool would be.
    hijos::fijar_carpeta_de_herramientas(aqui);
    const tarea::Resultado t = tarea::registrar(yo);
    comprobar(t.codigo == 0, "registrar llama a schtasks y sale bien: " + t.salida + t.error);
    const auto llamadas = lineas(leer(aqui / "schtasks.log"));
    const auto crear = llamadas.empty() ? std::vector<std::string>{} : partes(llamadas[0]);
    comprobar(crear.size() == 6 && crear[0] == "/Create" && crear[1] == "/TN" &&
                  crear[2] == "Fondalia" && crear[3] == "/XML" && crear[5] == "/F",
              "argumentos de /Create: " + (llamadas.empty() ? "" : llamadas[0]));
    if (crear.size() == 6) {
        const fs::path temporal = hijos::ancho(crear[4]);
        comprobar(temporal.extension() == ".xml" &&
                      temporal.parent_path() / "" == fs::temp_directory_path() / "",
                  "el archivo de la definicion es un .xml de la carpeta temporal: " +
                      hijos::utf8(temporal.wstring()));
        comprobar(!fs::exists(temporal), "el archivo temporal se borra despues");
    }
    const std::string bytes = leer(aqui / "tarea.xml");
    const auto xml = desde_utf16(bytes);
    comprobar(xml.has_value(), "la definicion llega en UTF-16LE con su marca");
    if (xml) {
        // The folder holds "&", "'" and "ñ": the command is escaped once and kept whole.
        const std::string comando = hijos::utf8(yo.wstring());
        comprobar(xml->find("<Command>" + tarea::escapar_xml(comando) + "</Command>") !=
                          std::string::npos &&
                      xml->find("&amp;") != std::string::npos,
                  "la definicion lleva el programa escapado: " + comando);
        comprobar(xml->find("<Arguments>--una-vez</Arguments>") != std::string::npos,
                  "la definicion lleva --una-vez");
        const char* dominio = std::getenv("USERDOMAIN");
        const char* usuario = std::getenv("USERNAME");
        comprobar(xml->find("<UserId>" +
                            tarea::escapar_xml(tarea::usuario(
                                dominio ? std::optional<std::string>(dominio) : std::nullopt,
                                usuario ? std::optional<std::string>(usuario) : std::nullopt)) +
                            "</UserId>") != std::string::npos,
                  "la definicion lleva el usuario de la sesion");
    }
    comprobar(tarea::activa(), "/Query encuentra la tarea");
    for (const char* salida : {"utf16", "pagina"}) {
        SetEnvironmentVariableA("FONDALIA_SCHTASKS_SALIDA", salida);
        const auto comando = tarea::comando();
        comprobar(
            comando && *comando == hijos::utf8(yo.wstring()) && tarea::mismo_programa(*comando, yo),
            std::string("el comando leido de /Query /XML (") + salida +
                ") es el programa: " + comando.value_or("(nada)"));
    }
    comprobar(tarea::borrar().codigo == 0, "/Delete sale bien");
    const auto ultimas = lineas(leer(aqui / "schtasks.log"));
    comprobar(!ultimas.empty() && ultimas.back() == "/Delete|/TN|Fondalia|/F",
              "argumentos de /Delete: " + (ultimas.empty() ? "" : ultimas.back()));
    comprobar(!tarea::activa() && !tarea::comando(), "sin tarea, /Query no da nada");
    return fallos;
}

// How many processes run the executable `nombre`.
int cuantos(const wchar_t* nombre) {
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    int n = 0;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL hay = Process32FirstW(foto, &e); hay; hay = Process32NextW(foto, &e))
        n += lstrcmpiW(e.szExeFile, nombre) == 0 && e.th32ProcessID != GetCurrentProcessId();
    CloseHandle(foto);
    return n;
}

// Ends every other process that runs the executable `nombre`.
void terminar_todos(const wchar_t* nombre) {
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL hay = Process32FirstW(foto, &e); hay; hay = Process32NextW(foto, &e)) {
        if (lstrcmpiW(e.szExeFile, nombre) != 0 || e.th32ProcessID == GetCurrentProcessId())
            continue;
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID)) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 10000);
            CloseHandle(h);
        }
    }
    CloseHandle(foto);
}

// Counts the sleeping children up as they start.
const wchar_t* const DORMIDOS = L"FondaliaPruebaDormidos";

// The child modes: "--reservar" reports whether it got the lock (exit 0 yes, 3 no);
// "--tarea-grabada" runs `tarea_grabada`; any other argument reports its start and waits to be
// stopped.
int hijo(const std::wstring& modo) {
    if (modo == L"--reservar") {
        if (candado::reservar()) return 0;
        std::printf("ya habia un servicio corriendo, este se cierra\n");
        return 3;
    }
    if (modo == L"--tarea-grabada") return tarea_grabada() ? 1 : 0;
    if (HANDLE s = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, DORMIDOS)) {
        ReleaseSemaphore(s, 1, nullptr);
        CloseHandle(s);
    }
    Sleep(120000);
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

    // --- the task, through a recording stand-in of the tool --------------------------------
    const fs::path programa = carpeta / L"Fondalia.exe";
    fs::copy_file(yo, programa);
    fs::copy_file(yo.parent_path() / L"schtasks_grabador.exe", carpeta / L"schtasks.exe");
    r = hijos::ejecutar(programa.wstring(), {L"--tarea-grabada"});
    std::printf("%s", r.salida.c_str());
    comprobar(r.codigo == 0, "la tarea ante el schtasks grabador");
    fs::remove(carpeta / L"schtasks.exe", ec);

    // --- the task, through the system's tool ----------------------------------------------
    const tarea::Resultado t = tarea::registrar(programa);
    comprobar(t.codigo == 0, "schtasks /Create /XML acepta la definicion (" +
                                 std::to_string(t.codigo) + "): " + t.salida + t.error);
    comprobar(en_el_programador(L"Fondalia"), "el Programador de tareas tiene la tarea");
    // Wine's tool has no /Query (it ends with status 0 and prints nothing, even for a task that
    // does not exist); a real one says that such a task is not there.
    const bool consulta = hijos::ejecutar(hijos::del_sistema(L"schtasks.exe"),
                                          {L"/Query", L"/TN", L"Fondalia prueba sin tarea"})
                              .codigo != 0;
    if (consulta) {
        comprobar(tarea::activa(), "schtasks /Query encuentra la tarea");
        const auto comando = tarea::comando();
        comprobar(comando && tarea::mismo_programa(*comando, programa),
                  "el comando leido es el programa: " + comando.value_or("(nada)"));
    } else {
        // Its empty success is no task, though one is registered: nothing to repair by itself.
        comprobar(!tarea::activa() && !tarea::comando(),
                  "un /Query que no muestra la tarea no es una tarea");
        std::printf(
            "nota  este schtasks no tiene /Query: activa y comando, solo con el grabador\n");
    }
    comprobar(tarea::mismo_programa(hijos::utf8(L"C:/X/FONDALIA.EXE"), L"c:\\x\\fondalia.exe"),
              "mayusculas y separadores no cuentan");
    comprobar(tarea::borrar().codigo == 0, "schtasks /Delete");
    comprobar(!en_el_programador(L"Fondalia"), "tras /Delete el Programador de tareas no la tiene");
    if (consulta) comprobar(!tarea::activa() && !tarea::comando(), "sin tarea, nada");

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
    const auto propia = residentes::linea_de_ordenes(GetCurrentProcess());
    const bool lee_lineas = propia.has_value();
    if (lee_lineas)
        comprobar(*propia == GetCommandLineW(), "la linea de ordenes de un proceso se lee");
    else
        std::printf(
            "nota  este sistema no da la linea de ordenes de un proceso (Wine no tiene "
            "ProcessCommandLineInformation): Fondalia.exe --servicio no se reconoce\n");
    struct Caso {
        const wchar_t* exe;
        std::optional<std::wstring> linea;
        bool residente;
    };
    const Caso casos[] = {
        {L"FondaliaMotor.exe", L"FondaliaMotor.exe", true},
        {L"FONDALIAMOTOR.EXE", std::nullopt, true},
        {L"Fondalia.exe", L"\"C:\\F\\Fondalia.exe\" --servicio", true},
        {L"fondalia.EXE", L"Fondalia --paso 1 --servicio", true},
        {L"Fondalia.exe", L"\"C:\\F\\Fondalia.exe\" --una-vez", false},
        {L"Fondalia.exe", L"\"C:\\F\\Fondalia.exe\" \"--servicio x\"", false},
        {L"Fondalia.exe", L"\"C:\\a --servicio\\Fondalia.exe\"", false},
        {L"Fondalia.exe", L"Fondalia.exe --servicios", false},
        {L"Fondalia.exe", std::nullopt, false},
        {L"Otro.exe", L"Otro.exe --servicio", false},
    };
    for (const Caso& c : casos)
        comprobar(residentes::es_residente(c.exe, c.linea, L"Fondalia.exe") == c.residente,
                  "residente? " + hijos::utf8(c.exe) + " " +
                      hijos::utf8(c.linea.value_or(L"(sin linea)")));

    const fs::path motor = carpeta / L"FondaliaMotor.exe";
    fs::copy_file(yo, motor);
    HANDLE dormidos = CreateSemaphoreW(nullptr, 0, 3, DORMIDOS);
    comprobar(residentes::lanzar(motor, {"--dormir"}), "lanzar FondaliaMotor.exe");
    comprobar(residentes::lanzar(programa, {"--servicio", "--dormir"}),
              "lanzar Fondalia.exe --servicio");
    comprobar(residentes::lanzar(programa, {"--dormir"}), "lanzar Fondalia.exe sin --servicio");
    // Each child counts itself up once it runs; the safety limit only keeps a lost child from
    // hanging the run.
    bool arrancaron = true;
    for (int i = 0; i < 3; ++i)
        arrancaron = arrancaron && WaitForSingleObject(dormidos, 120000) == WAIT_OBJECT_0;
    comprobar(arrancaron, "los tres procesos arrancaron");
    const int parados = residentes::parar(programa);
    const int esperados = lee_lineas ? 2 : 1;
    comprobar(parados == esperados, "parar detiene los motores (" + std::to_string(parados) +
                                        " de " + std::to_string(esperados) + ")");
    comprobar(cuantos(L"FondaliaMotor.exe") == 0, "no queda FondaliaMotor.exe");
    comprobar(cuantos(L"Fondalia.exe") == 3 - esperados,
              "Fondalia.exe sin --servicio sigue corriendo");
    comprobar(residentes::parar(programa) == 0, "ya no queda ninguno");
    comprobar(!residentes::lanzar(carpeta / L"no existe.exe", {}), "lanzar lo que no existe falla");
    terminar_todos(L"Fondalia.exe");
    CloseHandle(dormidos);

    fs::remove_all(carpeta, ec);
    return fallos ? 1 : 0;
}
