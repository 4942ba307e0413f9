#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/locking.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>

#include "foundation/archivos_plataforma.hpp"

namespace archivos::plataforma {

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

// The C runtime's byte-range lock on the first byte; LK_LOCK retries for about ten seconds,
// then the merge goes on unlocked.
int bloquear(const std::filesystem::path& ruta) {
    int fd = -1;
    if (_wsopen_s(&fd, ruta.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0)
        return -1;
    if (_locking(fd, _LK_LOCK, 1) != 0) {
        _close(fd);
        return -1;
    }
    return fd;
}

void desbloquear(int descriptor) {
    _lseek(descriptor, 0, SEEK_SET);
    _locking(descriptor, _LK_UNLCK, 1);
    _close(descriptor);
}

}  // namespace archivos::plataforma
