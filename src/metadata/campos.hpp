// Type-checked reading of catalogue replies: a member of the wrong type reads as absent, so a
// malformed or mistyped reply can only mean "nothing found", never a crash.
#pragma once

#include <nlohmann/json.hpp>

#include "foundation/json_archivo.hpp"

#include <string>
#include <string_view>

namespace campos {

using json = nlohmann::json;

// Parses a body; a body that is not JSON gives a discarded value (`is_discarded()`).
// A body nested too deep counts as not JSON.
inline json leer(const std::string& cuerpo) {
    return json_archivo::analizar<json>(cuerpo).value_or(json(json::value_t::discarded));
}

// The member `k` of `o` when `o` is an object holding it; else null.
inline const json& sub(const json& o, std::string_view k) {
    static const json nulo;
    if (!o.is_object()) return nulo;
    const auto it = o.find(k);
    return it == o.end() ? nulo : *it;
}

// A text member; "" when absent or not a text.
inline std::string txt(const json& o, std::string_view k) {
    const json& v = sub(o, k);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// An array member; an empty array when absent or not an array.
inline const json& lista(const json& o, std::string_view k) {
    static const json vacia = json::array();
    const json& v = sub(o, k);
    return v.is_array() ? v : vacia;
}

// An identifier written either as text or as a number ("27" for 27); "" otherwise.
inline std::string ident(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return {};
}

}  // namespace campos
