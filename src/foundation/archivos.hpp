// Whole-file reads and the one way every file is written: a private temporary name beside the
// destination and one rename over it. A reader (another pass, the window, the desktop) sees the
// old file or the new one, never a part of either; two processes writing the same file never
// share a temporary; and a symbolic link planted in the destination's place is replaced, never
// followed. On Linux what is created is owner-only (files 0600, folders 0700), since the data
// folder holds tokens and listening history.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace archivos {

namespace fs = std::filesystem;

// The file's bytes, or nothing when it cannot be opened or read (missing included).
std::optional<std::string> leer_bytes(const fs::path& archivo);

// Writes `bytes` as the whole new content of `destino`. Raises std::runtime_error("no pude
// escribir <path> (<reason>)") when it cannot; the previous file is then left as it was and the
// temporary removed.
void escribir(const fs::path& destino, std::string_view bytes);

// A temporary name beside `destino` that no other process or thread uses: the destination's
// name (cut, at a whole character, when the whole would pass the system's limit on a name), the
// process id, a counter, a random part and ".tmp". The file is not created.
fs::path temporal_para(const fs::path& destino);

// How long a temporary of ours may live: the longest a pass runs (the scheduler stops it at ten
// minutes). One older than that was left by a process that was killed while writing.
inline constexpr std::chrono::minutes VIDA_DE_UN_TEMPORAL{10};

// Removes from `carpeta` (not below it) the temporaries that `temporal_para` names and that
// were last written more than `edad` ago. Never raises; returns how many went.
int quitar_temporales_viejos(const fs::path& carpeta,
                             std::chrono::seconds edad = VIDA_DE_UN_TEMPORAL);

// Puts `temporal` (written by the caller, e.g. an image encoder) in place of `destino` with one
// rename; on failure the temporary is removed and std::runtime_error raised.
void colocar(const fs::path& temporal, const fs::path& destino);

// Creates the folder and its missing parents, the new ones owner-only on Linux. Never raises;
// false when the folder does not exist afterwards.
bool crear_carpetas(const fs::path& carpeta);

// Restricts an existing file or folder to its owner (Linux; nothing elsewhere). Never raises.
void solo_dueno(const fs::path& ruta);

// Holds an exclusive lock on "<archivo>.lock" (created owner-only, never through a link) for
// its lifetime, so that read-merge-write of one file by several processes or threads runs one at
// a time. Waits for the holder; without the lock (unwritable folder) it goes on unlocked, since
// a lost merge is better than a stopped pass.
class Exclusivo {
  public:
    explicit Exclusivo(const fs::path& archivo);
    ~Exclusivo();
    Exclusivo(const Exclusivo&) = delete;
    Exclusivo& operator=(const Exclusivo&) = delete;

  private:
    int descriptor_ = -1;
};

// A path as UTF-8 text, for messages.
std::string texto_de(const fs::path& ruta);

}  // namespace archivos
