// The messages of a log file written by the engine, without their time stamps.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temporal.hpp"

namespace prueba {

// Each line without its "YYYY-MM-DD HH:MM:SS  " prefix (21 characters); shorter lines as they
// are. A missing file gives no messages.
inline std::vector<std::string> mensajes_del_log(const std::filesystem::path& archivo) {
    std::vector<std::string> lineas;
    std::istringstream s(leer(archivo));
    for (std::string l; std::getline(s, l);) lineas.push_back(l.size() > 21 ? l.substr(21) : l);
    return lineas;
}

}  // namespace prueba
