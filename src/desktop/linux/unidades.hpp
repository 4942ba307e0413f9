// Pure builders of the Linux files that run the engine: the systemd user units of the schedule
// and the freedesktop entries of the shortcuts, with the quoting each format needs so that any
// path (blanks, quotes, "%", "$", "&", non-ASCII letters) reaches the program unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace unidades {

namespace fs = std::filesystem;

// File names of the schedule's units in the user's systemd folder.
inline constexpr const char* SERVICIO = "fondalia.service";
inline constexpr const char* TEMPORIZADOR = "fondalia.timer";
inline constexpr const char* ESCUCHA = "fondalia-escucha.service";

// The start of an ExecStart value that runs `programa` with the words that follow it: its path in
// double quotes with "%" doubled (specifiers). systemd refuses an executable path holding an
// apostrophe, a double quote or a backslash, however escaped; such a path is handed as an argument
// to `/bin/sh -c 'exec "$0" "$@"'` instead, with quotes and backslashes escaped and "$" doubled.
// Raises std::invalid_argument for a path with a line break or another control character, which
// no unit line can carry.
std::string exec_de(const fs::path& programa);

// The program that an ExecStart value runs: the inverse of exec_de (quoted or plain words, C-style
// escapes, "%%" and, in arguments, "$$"); nothing for an empty value.
std::optional<std::string> programa_de_exec(const std::string& valor);

// The words that systemd runs for an ExecStart value without prefixes: unquoted, unescaped, "%%"
// as "%" and, in arguments, "$$" as "$".
std::vector<std::string> argumentos_de_exec(const std::string& valor);

// The oneshot service that runs one pass: `programa --una-vez`, stopped after 10 minutes.
std::string servicio(const fs::path& programa);
// The timer: at once when it starts (log-in, enabling), then every 2 minutes on the wall clock,
// with runs missed while the computer slept or was off made up when it is back. It brings the
// players' listener up with it.
std::string temporizador();
// The listener of this computer's players, `programa --escuchar`: started with the timer, stopped
// with it. One that ends by itself (no session bus, say: the timer's passes go on) stays ended;
// one that crashes starts again after 30 seconds.
std::string escucha(const fs::path& programa);

// The value of the first `ExecStart=` line of a unit's text; nothing when there is none.
std::optional<std::string> exec_start(const std::string& unidad);

// One argument of a desktop entry's Exec key: in double quotes with '"', '`', '$' and '\'
// escaped by a backslash, then every backslash doubled for the key's string escaping, and "%"
// doubled (field codes). Raises std::invalid_argument for control characters.
std::string argumento_exec(const std::string& texto);

// What one desktop entry holds.
struct Entrada {
    std::string nombre;                   // Name
    std::string comentario;               // Comment
    fs::path programa;                    // first word of Exec
    std::vector<std::string> argumentos;  // the rest of Exec
    fs::path carpeta;                     // Path (working folder); empty: none
    std::optional<fs::path> icono;        // Icon, an absolute file path
    bool oculta = false;                  // NoDisplay: not listed in menus
};

// The entry's text: [Desktop Entry] with Type=Application, Version 1.4, and the keys above.
std::string entrada(const Entrada& e);

}  // namespace unidades
