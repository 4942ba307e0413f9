/*
 * Runs a child process without a console window, waits for it up to a time limit and returns its
 * exit code with both output streams as UTF-8. ejecutar joins the quoted arguments into one
 * command line, starts the child, lets two reader threads drain its pipes and decodes what they
 * collected. A child that cannot start or overruns its limit ends in NoCorrio, whereas a non-zero
 * exit code is an ordinary result. The tools folder is process-wide state without a lock, so it
 * should be set before other threads ask for paths.
 */
#include "desktop/win/hijos_win.hpp"

#include <windows.h>

#include <atomic>
#include <thread>

namespace hijos {

namespace {

// Reads a pipe on its own thread, so neither stream can fill up and stall the child. It stops at
// the pipe's end, or once told that the child is gone and nothing more is waiting: a grandchild
// that inherited the pipe (the scheduler's helpers may) must not keep us reading for ever.
class Lector {
  public:
    explicit Lector(HANDLE h)
        : h_(h), hilo_([this] {
              char bufer[4096];
              for (;;) {
                  DWORD hay = 0;
                  // Peeking does not block. A plain ReadFile on an empty pipe would wait as long
                  // as anyone held the write end, and `basta_` would go unseen.
                  if (!PeekNamedPipe(h_, nullptr, 0, nullptr, &hay, nullptr)) break;  // closed
                  if (hay == 0) {
                      // Tested only when the pipe is empty, so output already written is still
                      // collected after the child has ended.
                      if (basta_) break;
                      Sleep(10);
                      continue;
                  }
                  DWORD leidos = 0;
                  if (!ReadFile(h_, bufer, sizeof bufer, &leidos, nullptr) || leidos == 0) break;
                  texto_.append(bufer, leidos);
              }
          }) {}
    // To be called exactly once: it joins the thread and closes the handle, and a std::thread
    // destroyed while still joinable ends the program. The text needs no lock because it is read
    // after the join.
    std::string terminar() {
        basta_ = true;
        hilo_.join();
        CloseHandle(h_);
        return texto_;
    }

  private:
    HANDLE h_;
    std::atomic<bool> basta_{false};
    std::string texto_;
    // Declared last because members are initialised in declaration order and the thread uses the
    // others as soon as it starts.
    std::thread hilo_;
};

std::string decodificar(const std::string& bytes) {
    if (bytes.empty()) return "";
    bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                 static_cast<unsigned char>(bytes[1]) == 0xFE;
    // Without a byte-order mark, an even length and zero high bytes in the first two units are
    // taken as UTF-16: the bytes 4F 00 4B 00 read as "OK".
    if (!utf16 && bytes.size() >= 4 && bytes.size() % 2 == 0 && bytes[1] == 0 && bytes[3] == 0 &&
        bytes[0] != 0)
        utf16 = true;
    if (utf16) {
        std::size_t inicio = static_cast<unsigned char>(bytes[0]) == 0xFF ? 2 : 0;
        // The division drops an odd byte left at the end, for instance from output cut short.
        std::wstring w((bytes.size() - inicio) / 2, L'\0');
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] =
                static_cast<wchar_t>(static_cast<unsigned char>(bytes[inicio + 2 * i]) |
                                     (static_cast<unsigned char>(bytes[inicio + 2 * i + 1]) << 8));
        return utf8(w);
    }
    // GetConsoleOutputCP gives 0 when this process has no console; the system's OEM code page is
    // used then.
    const UINT pagina = GetConsoleOutputCP() ? GetConsoleOutputCP() : GetOEMCP();
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminator is counted.
    int n =
        MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(pagina, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    return utf8(w);
}

}  // namespace

std::wstring ancho(const std::string& s) {
    // The conversion function treats a length of zero as an error, so empty text is answered here.
    if (s.empty()) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// Quotes one argument by the rules with which the usual C runtime splits a command line. An empty
// argument becomes a pair of quotes, since it would otherwise vanish from the line.
std::wstring citar(const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring r = L"\"";
    // Length of the run of backslashes not yet written; how many are written depends on the
    // character that follows.
    std::size_t barras = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        // Backslashes count only before a quote: doubled there, and the quote escaped.
        r.append(c == L'"' ? 2 * barras + 1 : barras, L'\\');
        barras = 0;
        r += c;
    }
    r.append(2 * barras, L'\\');
    return r + L"\"";
}

namespace {

// Held inside a function so that it is constructed on first use, whatever the order of static
// initialisation. Empty means the system's own directory.
std::filesystem::path& herramientas() {
    static std::filesystem::path carpeta;
    return carpeta;
}

}  // namespace

void fijar_carpeta_de_herramientas(const std::filesystem::path& carpeta) {
    herramientas() = carpeta;
}

std::wstring del_sistema(const std::wstring& relativa) {
    if (!herramientas().empty()) return (herramientas() / relativa).wstring();
    std::wstring carpeta(MAX_PATH, L'\0');
    UINT n = GetSystemDirectoryW(carpeta.data(), static_cast<UINT>(carpeta.size()));
    // When the buffer is too small the call returns the size needed, terminator included; on
    // success it returns the length without it. The final resize therefore cuts the string to the
    // real path.
    if (n > carpeta.size()) {
        carpeta.resize(n);
        n = GetSystemDirectoryW(carpeta.data(), static_cast<UINT>(carpeta.size()));
    }
    if (n == 0) throw NoCorrio("no encuentro la carpeta del sistema");
    carpeta.resize(n);
    return carpeta + L"\\" + relativa;
}

Resultado ejecutar(const std::wstring& programa, const std::vector<std::wstring>& argumentos,
                   int segundos) {
    // Makes the pipe ends and the NUL handle inheritable, which the child needs in order to use
    // them as its standard streams.
    SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE salida_r = nullptr, salida_w = nullptr, error_r = nullptr, error_w = nullptr;
    if (!CreatePipe(&salida_r, &salida_w, &heredable, 0)) throw NoCorrio("no pude crear tuberias");
    if (!CreatePipe(&error_r, &error_w, &heredable, 0)) {
        CloseHandle(salida_r);
        CloseHandle(salida_w);
        throw NoCorrio("no pude crear tuberias");
    }
    // The read ends stay ours alone. A copy in the child would keep the pipe open for reading
    // after we close our end.
    SetHandleInformation(salida_r, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(error_r, HANDLE_FLAG_INHERIT, 0);
    // A child that reads its standard input meets the end at once instead of waiting for someone
    // to type.
    HANDLE nulo = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &heredable,
                              OPEN_EXISTING, 0, nullptr);

    std::wstring linea = citar(programa);
    for (const auto& a : argumentos) linea += L" " + citar(a);

    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = nulo;
    inicio.hStdOutput = salida_w;
    inicio.hStdError = error_w;
    PROCESS_INFORMATION proceso{};
    // A full path is started as it is; only a bare name goes through the system's search.
    const bool ruta = std::filesystem::path(programa).is_absolute();
    // CreateProcessW may write into the command line, hence the mutable buffer.
    const bool arranco = CreateProcessW(
        ruta ? programa.c_str() : nullptr, linea.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &inicio, &proceso);
    // Taken before the CloseHandle calls, which could overwrite it.
    const DWORD fallo = GetLastError();
    // Our copies of the write ends must go, or the readers would never see the pipes close.
    CloseHandle(salida_w);
    CloseHandle(error_w);
    if (nulo != INVALID_HANDLE_VALUE) CloseHandle(nulo);
    Lector salida(salida_r), error(error_r);
    // With no child, no writer is left and both readers stop at once; terminar also closes the
    // read handles.
    if (!arranco) {
        salida.terminar();
        error.terminar();
        throw NoCorrio("no pude ejecutar " + utf8(programa) + " (error " + std::to_string(fallo) +
                       ")");
    }
    const DWORD espera = WaitForSingleObject(proceso.hProcess, static_cast<DWORD>(segundos) * 1000);
    // A timeout or a failed wait ends the child by force. Processes it started itself are not
    // stopped, and the readers do not wait for them.
    if (espera != WAIT_OBJECT_0) TerminateProcess(proceso.hProcess, 1);
    Resultado r;
    r.salida = decodificar(salida.terminar());
    r.error = decodificar(error.terminar());
    // Starts at 1 so that a failed query is not mistaken for success.
    DWORD codigo = 1;
    GetExitCodeProcess(proceso.hProcess, &codigo);
    CloseHandle(proceso.hThread);
    CloseHandle(proceso.hProcess);
    // Thrown only after the threads are joined and the handles closed. Whatever the child had
    // written by then is discarded.
    if (espera != WAIT_OBJECT_0)
        throw NoCorrio(utf8(programa) + " no termino en " + std::to_string(segundos) + " segundos");
    // Large statuses turn negative: 0xC0000005 becomes -1073741819.
    r.codigo = static_cast<int>(codigo);
    return r;
}

}  // namespace hijos
