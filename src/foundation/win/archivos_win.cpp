#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <fstream>
#include <system_error>

#include "foundation/archivos_plataforma.hpp"

namespace archivos::plataforma {

namespace {

HANDLE manejador(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

long id_proceso() {
    return static_cast<long>(_getpid());
}

// The user's profile folders are already private to the user on Windows.
std::string crear_con(const std::filesystem::path& ruta, std::string_view bytes) {
    std::error_code ec;
    if (std::filesystem::exists(ruta, ec)) return "el temporal ya existe";
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    if (!salida) return "no se pudo crear";
    salida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    salida.close();
    return salida ? std::string() : std::string("no se pudo escribir");
}

bool crear_carpeta(const std::filesystem::path& carpeta) {
    std::error_code ec;
    std::filesystem::create_directory(carpeta, ec);
    return std::filesystem::is_directory(carpeta, ec);
}

void solo_dueno(const std::filesystem::path&) {}

// The whole-file lock of the system, waiting as long as the holder keeps it (a pass can
// outlast any fixed wait, and going on unlocked would let two writers meet). Locks belong to
// the handle, so a second opening in the same process waits too, as on Linux.
int bloquear(const std::filesystem::path& ruta) {
    int fd = -1;
    if (_wsopen_s(&fd, ruta.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return -1;
    OVERLAPPED desde_el_principio{};
    if (!LockFileEx(manejador(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                    &desde_el_principio)) {
        _close(fd);
        return -1;
    }
    return fd;
}

void desbloquear(int descriptor) {
    OVERLAPPED desde_el_principio{};
    UnlockFileEx(manejador(descriptor), 0, MAXDWORD, MAXDWORD, &desde_el_principio);
    _close(descriptor);
}

}  // namespace archivos::plataforma
