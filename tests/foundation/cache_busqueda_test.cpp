// One entry found in a cache file without reading it whole: in the file the writer gives, every
// key is found and every absent one is missing, wherever the search lands; in any other form the
// answer is the whole read's.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/cache_busqueda.hpp"
#include "foundation/cache_json.hpp"
#include "foundation/json_archivo.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class BuscarEnCache : public prueba::ConDatos {};

// Large enough that the search halves the file many times before it scans.
json muchas_entradas() {
    json o = json::object();
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i * 7);
        o["artista " + n + "|disco " + n] = {{"arte", "https://img/" + n + ".jpg"},
                                             {"paises", json::array({"ES", n})},
                                             {"anidado", {{"x", {{"y", i}}}}}};
    }
    // Keys that sort and read differently from their written text, values of every type, and
    // values longer than what is read at a time.
    o[""] = true;
    o["comilla \" y \\ barra"] = json::array();
    o["salto\nde linea \x01"] = "a\n  \"b\": 1";
    o["ñandú|sí"] = nullptr;
    o["ÿ ultima"] = -12.5;
    o["artista 7|"] = std::string(70000, 'x');
    o["artista 70|disco 70 largo"] = json::array({std::string(40000, 'y'), json::object()});
    return o;
}

TEST_F(BuscarEnCache, FindsEveryEntryOfAWrittenCacheAndNoOther) {
    const json todo = muchas_entradas();
    const fs::path archivo = datos() / "resueltos.json";
    json_archivo::escribir(archivo, todo);
    for (const auto& [clave, valor] : todo.items())
        ASSERT_EQ(json_archivo::buscar(archivo, clave), valor) << clave.substr(0, 40);

    for (const std::string falta :
         {" antes de todas", "artista 0|disco 0 ", "artista 6|disco 6", "artista 7",
          "artista 20993|disco 209930", "comilla \"", "ñandú", "ÿ", "\xff\xff despues"})
        EXPECT_FALSE(json_archivo::buscar(archivo, falta)) << falta;

    // What a merge leaves (kept entries verbatim, new ones written) is searched as well.
    json_archivo::fusionar(archivo, json{{"artista 14|disco 14", "cambiado"}, {"nueva", 1}});
    EXPECT_EQ(json_archivo::buscar(archivo, "artista 14|disco 14"), json("cambiado"));
    EXPECT_EQ(json_archivo::buscar(archivo, "nueva"), json(1));
    EXPECT_EQ(json_archivo::buscar(archivo, "artista 21|disco 21"), todo["artista 21|disco 21"]);
}

// Files the writer did not give: the same answers as the whole read.
TEST_F(BuscarEnCache, AnswersAsTheWholeReadForFilesInOtherForms) {
    std::string desordenado = "{";  // the writer's layout, in insertion order
    for (int i = 2999; i >= 0; --i)
        desordenado += "\n  \"k" + std::to_string(i) + "\": [" + std::to_string(i) + "],";
    desordenado += "\n  \"a\": 1\n}";

    const std::string casos[] = {
        desordenado,
        R"({"a":1,"k7":[1,{"c":null}],"\u00f1":"x","a":2})",
        "\xEF\xBB\xBF{\"a\": 1}",
        "{\n \"a\": {\n  \"b\": 1\n },\n \"c\": 2\n}",
        // A file indented by one, kept verbatim under a merged entry: its nested lines look like
        // members.
        "{\n  \"a\": {\n  \"b\": 1\n },\n  \"c\": 2\n}",
        "{\r\n  \"a\": 1,\r\n  \"k7\": 3\r\n}",
        "{\n  \"a\": 1,\n  \"k7\": [1]\n} basura",
    };
    const std::string claves[] = {"a", "b", "c", "k7", "k2999", "k0", "ñ", "falta"};
    const fs::path archivo = datos() / "tags_artista.json";
    for (const std::string& texto : casos) {
        prueba::escribir(archivo, texto);
        const json_archivo::Cache entera = json_archivo::leer_cache(archivo);
        for (const std::string& clave : claves)
            EXPECT_EQ(json_archivo::buscar(archivo, clave), entera.valor(clave))
                << clave << " in " << texto.substr(0, 60);
    }
}

// A damaged entry costs itself alone, as in the whole read; a file that is not a cache at all
// (cut, not an object, empty, missing) has no entries.
TEST_F(BuscarEnCache, DamageCostsWhatItTouches) {
    const std::string hondo = std::string(70, '[') + std::string(70, ']');
    const std::string cortado = "{\n  \"a\": 1,\n  \"k\": 2";
    const struct {
        std::string texto;
        std::vector<std::pair<std::string, std::optional<json>>> esperado;
    } casos[] = {
        {"{\n  \"a\": 1,\n  \"b\": tru,\n  \"c\": [1, 01],\n  \"d\": [\"ok\"]\n}",
         {{"a", 1}, {"b", {}}, {"c", {}}, {"d", json::array({"ok"})}}},
        {"{\n  \"a\": 1,\n  \"b\": " + hondo + ",\n  \"c\": 3\n}", {{"a", 1}, {"b", {}}, {"c", 3}}},
        {cortado, {{"a", {}}, {"k", {}}}},
        {"{\n  \"a\": 1,\n  \"k", {{"a", {}}}},
        {"[1, 2]", {{"a", {}}}},
        {"{}", {{"a", {}}}},
        {"", {{"a", {}}}},
    };
    const fs::path archivo = datos() / "resueltos.json";
    for (const auto& [texto, esperado] : casos) {
        prueba::escribir(archivo, texto);
        for (const auto& [clave, valor] : esperado)
            EXPECT_EQ(json_archivo::buscar(archivo, clave), valor)
                << clave << " in " << texto.substr(0, 60);
    }
    EXPECT_FALSE(json_archivo::buscar(datos() / "no_existe.json", "a"));
}

}  // namespace
