// Checks of the players' listener's life on Windows that Wine can run: its log-on entry in the
// user's Run key (the exact quoted command, read back through the registry API and through
// `reg query`; written twice it is still one entry; deleted, it is gone and the other programs'
// entries stay), and, with the listener built around a stand-in of the media session
// (escucha_de_prueba.cpp), its guard (a second listener ends at once, `arrancar` does not double
// it) and its stop request (a waiting listener ends with status 0; one in a pass ends only after
// the pass). Prints one line per check; exit status 1 when any fails.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/escucha.hpp"
#include "desktop/win/hijos_win.hpp"
#include "foundation/ejecutable.hpp"
#include "support/comprobaciones.hpp"

namespace fs = std::filesystem;

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

using comprobaciones::leer;

// The messages of the log's entries ("YYYY-MM-DD HH:MM:SS  mensaje"), in order.
std::vector<std::string> mensajes(const std::string& log) {
    std::vector<std::string> r;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() > 21 && l.compare(19, 2, "  ") == 0) r.push_back(l.substr(21));
    }
    return r;
}

long cuantas(const std::vector<std::string>& log, const std::string& mensaje) {
    return std::count(log.begin(), log.end(), mensaje);
}

const wchar_t* const RUN = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Every value of the user's Run key: name and text.
std::vector<std::pair<std::wstring, std::wstring>> valores_de_run() {
    std::vector<std::pair<std::wstring, std::wstring>> r;
    HKEY clave = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN, 0, KEY_READ, &clave) != ERROR_SUCCESS) return r;
    for (DWORD i = 0;; ++i) {
        wchar_t nombre[512];
        DWORD largo = 512, tipo = 0;
        BYTE datos[8192] = {};
        DWORD bytes = sizeof datos - sizeof(wchar_t);
        if (RegEnumValueW(clave, i, nombre, &largo, nullptr, &tipo, datos, &bytes) != ERROR_SUCCESS)
            break;
        r.emplace_back(nombre, reinterpret_cast<const wchar_t*>(datos));
    }
    RegCloseKey(clave);
    return r;
}

hijos::Resultado reg(const std::vector<std::wstring>& argumentos) {
    try {
        return hijos::ejecutar(hijos::del_sistema(L"reg.exe"), argumentos);
    } catch (const hijos::NoCorrio& e) {
        return {99, "", e.what()};
    }
}

// The processes that run the executable `nombre`, other than this one.
std::vector<DWORD> procesos(const wchar_t* nombre) {
    std::vector<DWORD> r;
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL hay = Process32FirstW(foto, &e); hay; hay = Process32NextW(foto, &e))
        if (lstrcmpiW(e.szExeFile, nombre) == 0 && e.th32ProcessID != GetCurrentProcessId())
            r.push_back(e.th32ProcessID);
    CloseHandle(foto);
    return r;
}

// Safety limit on waits for the listener: only there so that a lost child cannot hang the run.
constexpr DWORD LIMITE = 120000;

void la_entrada_de_inicio(const fs::path& carpeta) {
    // The command is the path in quotes and the switch, whatever the path holds.
    for (const fs::path& p : {fs::path(L"C:\\Program Files\\Fondalia\\fondalia.exe"),
                              carpeta / L"fondalia.exe", fs::path(L"D:\\x\\f.exe")}) {
        const std::wstring l = hijos::ancho(escucha::linea(p));
        int n = 0;
        LPWSTR* v = CommandLineToArgvW(l.c_str(), &n);
        comprobar(l.front() == L'"' && n == 2 && fs::path(v[0]) == p &&
                      std::wstring(v[1]) == L"--escuchar",
                  "la orden de inicio: " + escucha::linea(p));
        LocalFree(v);
    }

    // Another program's entry, which ours must never touch.
    HKEY clave = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, RUN, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &clave, nullptr);
    const std::wstring otro = L"\"C:\\Otro\\otro.exe\" --escuchar";
    RegSetValueExW(clave, L"Otro", 0, REG_SZ, reinterpret_cast<const BYTE*>(otro.c_str()),
                   static_cast<DWORD>((otro.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(clave);

    comprobar(escucha::al_iniciar(false, {}) && !escucha::al_iniciar_sesion(),
              "sin entrada de inicio, nada que leer");
    const fs::path programa = carpeta / L"fondalia.exe";
    const std::string esperada = "\"" + hijos::utf8(programa.wstring()) + "\" --escuchar";
    comprobar(escucha::al_iniciar(true, programa), "la entrada de inicio se escribe");
    comprobar(escucha::al_iniciar_sesion() == esperada,
              "la entrada de inicio es la orden citada: " +
                  escucha::al_iniciar_sesion().value_or("(nada)"));
    const auto r = reg({L"query", L"HKCU\\" + std::wstring(RUN), L"/v", L"Fondalia"});
    const bool leida = r.codigo == 0 && r.salida.find("REG_SZ") != std::string::npos &&
                       r.salida.find(esperada) != std::string::npos;
    comprobar(leida, "reg query la lee igual" + (leida ? "" : ": " + r.salida + r.error));

    comprobar(escucha::al_iniciar(true, programa), "escribirla otra vez sale bien");
    int nuestras = 0;
    for (const auto& [nombre, texto] : valores_de_run())
        nuestras += texto.find(programa.wstring()) != std::wstring::npos;
    comprobar(nuestras == 1,
              "dos instalaciones dejan una sola entrada (" + std::to_string(nuestras) + ")");
    const fs::path movido = carpeta / L"otra carpeta" / L"fondalia.exe";
    comprobar(
        escucha::al_iniciar(true, movido) && escucha::al_iniciar_sesion() == escucha::linea(movido),
        "un programa movido reemplaza la entrada");

    comprobar(escucha::al_iniciar(false, {}) && !escucha::al_iniciar_sesion(),
              "la entrada de inicio se borra");
    comprobar(reg({L"query", L"HKCU\\" + std::wstring(RUN), L"/v", L"Fondalia"}).codigo != 0,
              "reg query ya no la encuentra");
    comprobar(escucha::al_iniciar(false, {}), "borrar lo que no esta tambien sale bien");
    bool queda_otro = false;
    for (const auto& [nombre, texto] : valores_de_run())
        queda_otro = queda_otro || (nombre == L"Otro" && texto == otro);
    comprobar(queda_otro, "la entrada de otro programa sigue");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN, L"Otro");
}

// Starts the stand-in listener through `arrancar` and waits until it listens; its process, or
// nothing.
HANDLE arrancar_y_esperar(const fs::path& programa, HANDLE escuchando) {
    if (!escucha::arrancar(programa)) return nullptr;
    if (WaitForSingleObject(escuchando, LIMITE) != WAIT_OBJECT_0) return nullptr;
    const auto ids = procesos(L"fondalia.exe");
    if (ids.size() != 1) return nullptr;
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[0]);
}

DWORD codigo_de_salida(HANDLE proceso) {
    WaitForSingleObject(proceso, LIMITE);
    DWORD codigo = 99;
    GetExitCodeProcess(proceso, &codigo);
    CloseHandle(proceso);
    return codigo;
}

void la_escucha_corriendo(const fs::path& carpeta) {
    const fs::path programa = carpeta / L"fondalia.exe";
    fs::copy_file(rutas::ejecutable().parent_path() / L"FondaliaEscuchaDePrueba.exe", programa);
    std::ofstream(carpeta / "portable.txt") << "";
    const fs::path log = carpeta / "now_playing.log";
    HANDLE escuchando = CreateSemaphoreW(nullptr, 0, 100, L"FondaliaPruebaEscuchando");
    HANDLE en_pasada = CreateSemaphoreW(nullptr, 0, 100, L"FondaliaPruebaEnPasada");

    comprobar(!escucha::hay_una_corriendo(), "sin escucha, nadie tiene su candado");
    comprobar(escucha::parar(100) == escucha::Parada::ninguna,
              "parar sin escucha no encuentra nada");

    // Waiting on its session: asked to stop, it ends at once.
    std::ofstream(carpeta / "pasada_ms.txt") << 0;
    HANDLE proceso = arrancar_y_esperar(programa, escuchando);
    comprobar(proceso != nullptr, "arrancar pone en marcha la escucha");
    comprobar(escucha::hay_una_corriendo(), "la escucha tiene su candado");
    const auto otra = hijos::ejecutar(programa.wstring(), {L"--escuchar"});
    comprobar(
        otra.codigo == 0 && cuantas(mensajes(leer(log)),
                                    "escucha: ya habia una escucha corriendo, esta se cierra") == 1,
        "una segunda escucha sale con 0 y lo dice");
    comprobar(escucha::arrancar(programa) && procesos(L"fondalia.exe").size() == 1,
              "arrancar con una escucha corriendo no la dobla");
    WaitForSingleObject(en_pasada, LIMITE);
    comprobar(escucha::parar() == escucha::Parada::parada, "parar termina la escucha que espera");
    if (proceso) comprobar(codigo_de_salida(proceso) == 0, "la escucha parada sale con 0");
    comprobar(!escucha::hay_una_corriendo(), "sin escucha, el candado queda libre");

    // In a pass: the request stands, and it ends once the pass is over, before any other.
    std::ofstream(carpeta / "pasada_ms.txt") << 6000;
    proceso = arrancar_y_esperar(programa, escuchando);
    comprobar(proceso != nullptr && WaitForSingleObject(en_pasada, LIMITE) == WAIT_OBJECT_0,
              "otra escucha, en su pasada");
    comprobar(escucha::parar(100) == escucha::Parada::sigue, "en la pasada, parar dice que sigue");
    comprobar(escucha::parar(LIMITE) == escucha::Parada::parada, "al acabar la pasada, termina");
    if (proceso) comprobar(codigo_de_salida(proceso) == 0, "y sale con 0");
    const std::string texto = leer(log);
    std::vector<std::string> orden;
    for (const auto& m : mensajes(texto))
        if (m == "pasada de prueba terminada" || m == "escucha: termina (me pidieron parar)")
            orden.push_back(m);
    comprobar(orden == std::vector<std::string>{"pasada de prueba terminada",
                                                "escucha: termina (me pidieron parar)",
                                                "pasada de prueba terminada",
                                                "escucha: termina (me pidieron parar)"},
              "el log: cada escucha termina tras su pasada, y no empieza otra");
    if (fallos) std::printf("--- now_playing.log\n%s---\n", texto.c_str());
    CloseHandle(en_pasada);
    CloseHandle(escuchando);
}

}  // namespace

int main() {
    const fs::path carpeta = fs::temp_directory_path() / L"Fondalia escucha R&B l'ecran \u00f1";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    la_entrada_de_inicio(carpeta);
    la_escucha_corriendo(carpeta);
    fs::remove_all(carpeta, ec);
    return fallos ? 1 : 0;
}
