// The fixed tables and query texts of the nationality lookup.
#include "metadata/paises.hpp"

namespace paises {

// The values are Spanish names, not translated per language. A code outside this table has no
// entry, and the map is const, so a lookup needs find or at rather than [].
const std::map<std::string, std::string> ISO = {
    {"AR", "Argentina"}, {"AT", "Austria"},         {"AU", "Australia"}, {"BE", "Bélgica"},
    {"BR", "Brasil"},    {"CA", "Canadá"},          {"CH", "Suiza"},     {"CL", "Chile"},
    {"CN", "China"},     {"CZ", "República Checa"}, {"DE", "Alemania"},  {"DK", "Dinamarca"},
    {"ES", "España"},    {"FI", "Finlandia"},       {"FR", "Francia"},   {"GB", "Reino Unido"},
    {"GR", "Grecia"},    {"IE", "Irlanda"},         {"IL", "Israel"},    {"IN", "India"},
    {"IS", "Islandia"},  {"IT", "Italia"},          {"JP", "Japón"},     {"KR", "Corea del Sur"},
    {"MX", "México"},    {"NL", "Países Bajos"},    {"NO", "Noruega"},   {"NZ", "Nueva Zelanda"},
    {"PL", "Polonia"},   {"PT", "Portugal"},        {"RU", "Rusia"},     {"SE", "Suecia"},
    {"TR", "Turquía"},   {"US", "Estados Unidos"},  {"UY", "Uruguay"},   {"ZA", "Sudáfrica"},
};

// Keys must already be folded as the lookup folds names: "gran bretana", not "Gran Bretaña". A key
// with an accent or a capital would not match.
const std::map<std::string, std::string> ACORTAR = {
    {"estados unidos de america", "Estados Unidos"},
    {"reino unido de gran bretana e irlanda del norte", "Reino Unido"},
    {"republica federal de alemania", "Alemania"},
    {"republica popular china", "China"},
    {"republica de corea", "Corea del Sur"},
    {"paises bajos", "Países Bajos"},
};

// Membership is recorded from either side in Wikidata, so both directions are joined, and DISTINCT
// counts a member found both ways once. A member with two citizenships counts for both countries.
// A country labelled in both languages gives two rows with the same ?n.
const char* const GRUPO = R"(
SELECT ?pais ?lab (COUNT(DISTINCT ?m) AS ?n) WHERE {
  { wd:%(q)s wdt:P527 ?m . } UNION { ?m wdt:P463 wd:%(q)s . }
  ?m wdt:P27 ?pais .
  ?pais rdfs:label ?lab . FILTER(LANG(?lab) IN ("%(i)s", "en"))
}
GROUP BY ?pais ?lab
ORDER BY DESC(?n)
)";

// Without ORDER BY the row order is unspecified, and a country can come back once per label
// language.
const char* const PERSONA = R"(
SELECT ?pais ?lab WHERE {
  wd:%(q)s wdt:P27 ?pais .
  ?pais rdfs:label ?lab . FILTER(LANG(?lab) IN ("%(i)s", "en"))
}
)";

const char* const ORIGEN = R"(
SELECT ?pais ?lab WHERE {
  wd:%(q)s wdt:P495 ?pais .
  ?pais rdfs:label ?lab . FILTER(LANG(?lab) IN ("%(i)s", "en"))
}
)";

}  // namespace paises
