// The readable name of a C++ type, for the report of an unexpected failure. Compilers that mangle
// type names (GCC, Clang) have them unmangled (nombre_de_tipo_cxxabi.cpp); others already give a
// readable name (nombre_de_tipo_simple.cpp). CMake picks the file.
#pragma once

#include <string>
#include <typeinfo>

namespace now_playing {

// The type's name as written in the source, e.g. "std::runtime_error".
std::string nombre_de_tipo(const std::type_info& tipo);

}  // namespace now_playing
