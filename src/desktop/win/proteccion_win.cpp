// Windows secret protection: DPAPI in the current user's scope, the blob written as Base64.
#include <windows.h>

// After windows.h, which defines its types.
#include <wincrypt.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>

#include "desktop/proteccion.hpp"

namespace proteccion {

namespace {

std::string a_base64(const BYTE* datos, DWORD largo) {
    const DWORD formato = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD n = 0;
    // The measured size includes the terminator, while the second call sets `n` without it, so the
    // final resize drops it: 3 bytes measure 5 and end as 4 characters. NOCRLF matters because
    // `desproteger` takes a text with line breaks as unprotected.
    if (!CryptBinaryToStringA(datos, largo, formato, nullptr, &n)) return {};
    std::string texto(n, '\0');
    if (!CryptBinaryToStringA(datos, largo, formato, texto.data(), &n)) return {};
    texto.resize(n);
    return texto;
}

std::optional<std::string> de_base64(const std::string& texto) {
    DWORD n = 0;
    const DWORD formato = CRYPT_STRING_BASE64;
    if (texto.empty() || !CryptStringToBinaryA(texto.c_str(), static_cast<DWORD>(texto.size()),
                                               formato, nullptr, &n, nullptr, nullptr))
        return std::nullopt;
    std::string datos(n, '\0');
    if (!CryptStringToBinaryA(texto.c_str(), static_cast<DWORD>(texto.size()), formato,
                              reinterpret_cast<BYTE*>(datos.data()), &n, nullptr, nullptr))
        return std::nullopt;
    datos.resize(n);
    return datos;
}

DATA_BLOB blob_de(const std::string& s) {
    DATA_BLOB b;
    b.cbData = static_cast<DWORD>(s.size());
    // The blob borrows the string's bytes, so `s` must outlive it. The cast is there only because
    // the field is not const; both calls take the blob as input.
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(s.data()));
    return b;
}

}  // namespace

std::string proteger(const std::string& secreto) {
    DATA_BLOB entrada = blob_de(secreto);
    DATA_BLOB salida{};
    if (!CryptProtectData(&entrada, L"Fondalia", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &salida))
        throw std::runtime_error("CryptProtectData fallo (" + std::to_string(GetLastError()) + ")");
    std::string texto = a_base64(salida.pbData, salida.cbData);
    // Freed before the check so that a failed conversion does not leak the blob DPAPI allocated.
    LocalFree(salida.pbData);
    if (texto.empty()) throw std::runtime_error("CryptBinaryToString fallo");
    return texto;
}

std::string desproteger(const std::string& guardado) {
    // A text that is not strictly Base64 (e.g. a token with "-" or "_") is the token itself.
    for (char c : guardado)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return guardado;
    auto datos = de_base64(guardado);
    if (!datos) return guardado;
    DATA_BLOB entrada = blob_de(*datos);
    DATA_BLOB salida{};
    // Passing the Base64 test does not prove the text was protected: "abcd1234" decodes to 6
    // bytes, DPAPI refuses them and the text comes back unchanged. UI_FORBIDDEN makes the call
    // fail rather than show a prompt.
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &salida))
        return guardado;
    std::string secreto(reinterpret_cast<char*>(salida.pbData), salida.cbData);
    // Wipes the clear secret before its memory returns to the heap; the copy above must come
    // first.
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    return secreto;
}

}  // namespace proteccion
