// UTF-8 text as the UTF-16 text the wide Windows functions take; shared by the Windows files of
// the desktop layer.
#pragma once

#include <windows.h>

#include <string>

namespace escritorio_win {

inline std::wstring ancho(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

}  // namespace escritorio_win
