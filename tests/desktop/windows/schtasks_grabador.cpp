// A recording stand-in for the scheduler's tool, copied as "schtasks.exe" into a folder that the
// program under test is told to take its tools from (hijos::fijar_carpeta_de_herramientas). It
// appends each call's arguments (UTF-8, joined by "|") to "schtasks.log" in its folder, keeps the
// definition file handed to /Create as "tarea.xml", and answers /Query (with /XML: the stored
// definition) and /Delete from it with the real tool's exit codes. FONDALIA_SCHTASKS_SALIDA=pagina
// writes the definition in the console's code page instead of the stored UTF-16.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/comprobaciones.hpp"

namespace fs = std::filesystem;

namespace {

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

void escribir(DWORD flujo, const std::string& bytes) {
    DWORD escritos = 0;
    WriteFile(GetStdHandle(flujo), bytes.data(), static_cast<DWORD>(bytes.size()), &escritos,
              nullptr);
}

using comprobaciones::leer;

// The stored UTF-16LE definition (after its byte-order mark) in the console's code page.
std::string en_pagina(const std::string& utf16) {
    std::wstring w((utf16.size() - 2) / 2, L'\0');
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<wchar_t>(static_cast<unsigned char>(utf16[2 + 2 * i]) |
                                    (static_cast<unsigned char>(utf16[3 + 2 * i]) << 8));
    const UINT pagina = GetConsoleOutputCP() ? GetConsoleOutputCP() : GetOEMCP();
    const int n = WideCharToMultiByte(pagina, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(pagina, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

}  // namespace

int main() {
    int n = 0;
    LPWSTR* v = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::wstring> a(v + 1, v + n);
    LocalFree(v);
    wchar_t propio[MAX_PATH];
    GetModuleFileNameW(nullptr, propio, MAX_PATH);
    const fs::path aqui = fs::path(propio).parent_path();

    std::string linea;
    for (const auto& x : a) {
        if (!linea.empty()) linea += '|';
        linea += utf8(x);
    }
    std::ofstream(aqui / "schtasks.log", std::ios::app | std::ios::binary) << linea << "\n";

    const auto lleva = [&](const wchar_t* s) {
        return std::any_of(a.begin(), a.end(),
                           [&](const std::wstring& x) { return lstrcmpiW(x.c_str(), s) == 0; });
    };
    const fs::path guardada = aqui / "tarea.xml";
    std::error_code ec;
    const bool hay = fs::exists(guardada, ec);
    const std::string no_hay = "ERROR: The system cannot find the file specified.\r\n";

    if (lleva(L"/Create")) {
        const auto xml = std::find_if(a.begin(), a.end(), [](const std::wstring& x) {
            return lstrcmpiW(x.c_str(), L"/XML") == 0;
        });
        if (xml == a.end() || xml + 1 == a.end() ||
            !fs::copy_file(*(xml + 1), guardada, fs::copy_options::overwrite_existing, ec)) {
            escribir(STD_ERROR_HANDLE, no_hay);
            return 1;
        }
        escribir(STD_OUTPUT_HANDLE,
                 "SUCCESS: The scheduled task has successfully been created.\r\n");
        return 0;
    }
    if (lleva(L"/Query")) {
        if (!hay) {
            escribir(STD_ERROR_HANDLE, no_hay);
            return 1;
        }
        if (!lleva(L"/XML")) {
            escribir(STD_OUTPUT_HANDLE, "Fondalia    N/A    Ready\r\n");
            return 0;
        }
        const std::string xml = leer(guardada);
        const char* salida = std::getenv("FONDALIA_SCHTASKS_SALIDA");
        escribir(STD_OUTPUT_HANDLE,
                 salida && std::string(salida) == "pagina" ? en_pagina(xml) : xml);
        return 0;
    }
    if (lleva(L"/Delete")) {
        if (!hay) {
            escribir(STD_ERROR_HANDLE, no_hay);
            return 1;
        }
        fs::remove(guardada, ec);
        escribir(STD_OUTPUT_HANDLE, "SUCCESS: The scheduled task was successfully deleted.\r\n");
        return 0;
    }
    escribir(STD_ERROR_HANDLE, "ERROR: Invalid syntax.\r\n");
    return 1;
}
