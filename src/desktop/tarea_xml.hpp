// The Task Scheduler definition of the schedule, as pure text functions: built, encoded and read
// back. Built on every platform so that its bytes are checked everywhere.
#pragma once

#include <optional>
#include <string>

namespace tarea {

// The task's user: `dominio` and `nombre` joined by a backslash; an empty or missing one is left
// out with its backslash.
std::string usuario(const std::optional<std::string>& dominio,
                    const std::optional<std::string>& nombre);

// "&", "<" and ">" replaced by their entities.
std::string escapar_xml(const std::string& texto);

// The task definition (UTF-8 text; the declaration names UTF-16, the encoding it is written in):
// every two minutes from a start boundary in the past, only while the user is logged on, never
// two at a time, at most ten minutes a run, on batteries and without network, missed runs made up.
std::string definicion(const std::string& usuario, const std::string& comando,
                       const std::string& argumentos);

// UTF-8 text as UTF-16 little-endian bytes with a byte-order mark. Invalid bytes become U+FFFD.
std::string utf16le_con_bom(const std::string& utf8);

// The text of the first `Command` element of a task's XML (it may span lines), with entities
// decoded, trimmed of white space and then of double quotes at either end; "" when there is none.
std::string comando_en_xml(const std::string& xml);

}  // namespace tarea
