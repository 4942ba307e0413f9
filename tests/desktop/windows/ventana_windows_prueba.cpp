// Checks of the Windows side of the window's life: the one-window mutex (a second start, while a
// first process holds it with its window hidden in the tray, raises that window and ends with
// status 0), finding, restoring and raising a window by its title, and the icon file's two sizes
// sent to a window as its big and small icons. Run under Wine by scripts/windows_checks.sh.
// Prints one line per check; exit status 1 when any fails.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/instancia.hpp"
#include "desktop/ventana_nativa.hpp"
#include "support/comprobaciones.hpp"

namespace {

using comprobaciones::comprobar;
using comprobaciones::fallos;

void poner16(std::string& b, unsigned v) {
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}
void poner32(std::string& b, unsigned v) {
    poner16(b, v & 0xffff);
    poner16(b, v >> 16);
}

// An icon file with one opaque 32-bit picture per side, each filled with its own colour.
std::string ico(const std::vector<int>& lados) {
    std::vector<std::string> imagenes;
    for (int lado : lados) {
        std::string img;
        poner32(img, 40);
        poner32(img, static_cast<unsigned>(lado));
        poner32(img, static_cast<unsigned>(lado * 2));  // colour rows, then the mask's
        poner16(img, 1);
        poner16(img, 32);
        for (int i = 0; i < 6; ++i) poner32(img, 0);
        for (int i = 0; i < lado * lado; ++i) poner32(img, lado == 32 ? 0xff2040c0u : 0xffc04020u);
        const int fila_mascara = ((lado + 31) / 32) * 4;
        img.append(static_cast<size_t>(fila_mascara * lado), '\0');
        imagenes.push_back(img);
    }
    std::string b;
    poner16(b, 0);
    poner16(b, 1);
    poner16(b, static_cast<unsigned>(lados.size()));
    unsigned desplazamiento = 6 + 16 * static_cast<unsigned>(lados.size());
    for (size_t i = 0; i < lados.size(); ++i) {
        b += static_cast<char>(lados[i]);
        b += static_cast<char>(lados[i]);
        b += '\0';
        b += '\0';
        poner16(b, 1);
        poner16(b, 32);
        poner32(b, static_cast<unsigned>(imagenes[i].size()));
        poner32(b, desplazamiento);
        desplazamiento += static_cast<unsigned>(imagenes[i].size());
    }
    for (const auto& img : imagenes) b += img;
    return b;
}

int ancho_del_icono(HICON icono) {
    ICONINFO info{};
    if (!icono || !GetIconInfo(icono, &info)) return 0;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

// Safety limit on waits for a child: only there so that a lost child cannot hang the run; every
// wait ends on the child's own signal or exit long before.
constexpr DWORD LIMITE = 180000;

// The first start tells that it holds the mutex and shows its window through this event; this
// one tells it to give up.
const wchar_t* const LISTA = L"FondaliaPruebaPrimeraLista";
const wchar_t* const BASTA = L"FondaliaPruebaPrimeraBasta";

HANDLE lanzar(const char* argumento) {
    wchar_t propio[MAX_PATH];
    GetModuleFileNameW(nullptr, propio, MAX_PATH);
    std::wstring linea = L"\"" + std::wstring(propio) + L"\" ";
    for (const char* c = argumento; *c; ++c) linea += static_cast<wchar_t>(*c);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// The exit status of a child, or 255 when it could not start or did not end.
DWORD estado_de(HANDLE proceso) {
    DWORD estado = 255;
    if (proceso && WaitForSingleObject(proceso, LIMITE) == WAIT_OBJECT_0)
        GetExitCodeProcess(proceso, &estado);
    if (proceso) CloseHandle(proceso);
    return estado;
}

// Runs this program again with `argumento` and returns its exit status.
DWORD otra_vez(const char* argumento) {
    return estado_de(lanzar(argumento));
}

// A start as the program makes it: the one that gets the mutex would open the window (status 1
// here); one that finds it taken raises the open window and ends with status 0.
int segundo() {
    if (instancia::reservar() != instancia::Reserva::de_otra) return 1;
    instancia::traer_al_frente();
    return 0;
}

// The first start: holds the mutex, its window titled as the program's, hidden and minimised as
// in the tray. Says so through LISTA, then handles messages until another process has restored,
// shown and raised the window (status 0) or BASTA comes (status 2; 6 when the window came back
// but was not raised). Status 3: the mutex was taken.
int primero() {
    if (instancia::reservar() != instancia::Reserva::propia) return 3;
    WNDCLASSW clase{};
    clase.lpfnWndProc = DefWindowProcW;
    clase.hInstance = GetModuleHandleW(nullptr);
    clase.lpszClassName = L"FondaliaPruebaPrimera";
    RegisterClassW(&clase);
    const std::string titulo = instancia::TITULO;
    HWND h = CreateWindowExW(
        0, clase.lpszClassName, std::wstring(titulo.begin(), titulo.end()).c_str(),
        WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, clase.hInstance, nullptr);
    if (!h) return 4;
    ShowWindow(h, SW_MINIMIZE);
    ShowWindow(h, SW_HIDE);
    HANDLE lista = OpenEventW(EVENT_MODIFY_STATE, FALSE, LISTA);
    HANDLE basta = OpenEventW(SYNCHRONIZE, FALSE, BASTA);
    if (!lista || !basta) return 5;
    SetEvent(lista);
    const auto de_vuelta = [h] { return IsWindowVisible(h) && !IsIconic(h); };
    for (;;) {
        if (de_vuelta() && GetForegroundWindow() == h) return 0;
        if (MsgWaitForMultipleObjects(1, &basta, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0)
            return de_vuelta() ? 6 : 2;
        for (MSG m; PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "--segundo") return segundo();
    if (modo == "--primero") return primero();

    comprobar(otra_vez("--segundo") == 1, "with no window open the mutex is free");
    HANDLE lista = CreateEventW(nullptr, TRUE, FALSE, LISTA);
    HANDLE basta = CreateEventW(nullptr, TRUE, FALSE, BASTA);
    HANDLE uno = lanzar("--primero");
    const HANDLE esperas[] = {lista, uno};
    comprobar(uno && WaitForMultipleObjects(2, esperas, FALSE, LIMITE) == WAIT_OBJECT_0,
              "the first start holds the mutex with its window in the tray");
    comprobar(otra_vez("--segundo") == 0, "a second start finds the mutex taken and ends with 0");
    // The first start ends by itself once its window is back; BASTA only when it never comes.
    if (uno && WaitForSingleObject(uno, LIMITE) != WAIT_OBJECT_0) SetEvent(basta);
    const DWORD estado = estado_de(uno);
    comprobar(estado == 0, "the second start restored, showed and raised the first one's window (" +
                               std::to_string(estado) + ")");
    comprobar(otra_vez("--segundo") == 1, "once the first window is gone the mutex is free again");
    CloseHandle(lista);
    CloseHandle(basta);

    comprobar(!instancia::traer_al_frente("Fondalia prueba sin ventana"),
              "no window with the title: nothing happens");

    WNDCLASSW clase{};
    clase.lpfnWndProc = DefWindowProcW;
    clase.hInstance = GetModuleHandleW(nullptr);
    clase.lpszClassName = L"FondaliaPrueba";
    RegisterClassW(&clase);
    HWND h = CreateWindowExW(0, L"FondaliaPrueba", L"Fondalia prueba", WS_OVERLAPPEDWINDOW, 10, 10,
                             300, 200, nullptr, nullptr, clase.hInstance, nullptr);
    comprobar(h != nullptr, "a top-level window is created");
    if (h) {
        ShowWindow(h, SW_MINIMIZE);
        ShowWindow(h, SW_HIDE);
        comprobar(!IsWindowVisible(h), "the window starts hidden and minimised");
        comprobar(instancia::traer_al_frente("Fondalia prueba"),
                  "the window is found by its title");
        comprobar(IsWindowVisible(h) && !IsIconic(h), "it is shown and restored");

        char carpeta[MAX_PATH];
        GetTempPathA(MAX_PATH, carpeta);
        const std::string ruta = std::string(carpeta) + "fondalia_prueba_icono.ico";
        std::ofstream(ruta, std::ios::binary) << ico({16, 32});
        comprobar(ventana_nativa::poner_iconos(reinterpret_cast<std::uintptr_t>(h), ruta),
                  "both sizes of the icon file load");
        const auto grande = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_BIG, 0));
        const auto chico = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
        comprobar(ancho_del_icono(grande) == 32, "the big icon is the 32 px picture");
        comprobar(ancho_del_icono(chico) == 16, "the small icon is the 16 px picture");
        comprobar(!ventana_nativa::poner_iconos(reinterpret_cast<std::uintptr_t>(h),
                                                std::string(carpeta) + "no_existe.ico"),
                  "a missing icon file is reported and ignored");
        DeleteFileA(ruta.c_str());
        DestroyWindow(h);
    }
    ventana_nativa::fijar_identidad("Fondalia.App");
    return fallos == 0 ? 0 : 1;
}
