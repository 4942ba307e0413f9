// Band nationalities: "ARGENTINA / URUGUAY" for an artist, from MusicBrainz (the artist, its
// members, its country) and the Wikidata Query Service (citizenship of the members or of the
// person, else the country of origin), cached for good in paises.json.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paises {

inline constexpr size_t MAX_PAISES = 3;
inline constexpr size_t MAX_MIEMBROS = 8;

// Country names for MusicBrainz country codes (ISO 3166-1 alpha-2), whatever the language.
extern const std::map<std::string, std::string> ISO;
// Short forms of long official names, keyed by the accent-free lower-case name.
extern const std::map<std::string, std::string> ACORTAR;
// SPARQL queries; "%(q)s" stands for the Wikidata item, "%(i)s" for the language code.
extern const char* const GRUPO;
extern const char* const PERSONA;
extern const char* const ORIGEN;

// The nationality text in capital letters ("" when unknown). `idioma` defaults to the
// configured language. Never raises: network failures end in an empty or partial text.
std::string de_la_banda(const std::string& artista,
                        const std::optional<std::string>& idioma = std::nullopt);

// A query with its item and language filled in.
std::string consulta(const char* plantilla, const std::string& q, const std::string& idioma);

// A country name without parenthesised parts, long official names shortened.
std::string _limpiar(const std::string& nombre);

// Forgets when the last MusicBrainz request was made (tests).
void reiniciar_reloj();

}  // namespace paises
