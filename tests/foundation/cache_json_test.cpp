// Cache files read by splitting them into their entries: the split's structure and nesting
// checks, files in the form the sorted-object writer gives read and written back unchanged, and
// a damaged entry costing only itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/cache_json.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using json_archivo::Division;
using nlohmann::json;

std::string anidado(int niveles) {
    return std::string(niveles, '[') + "1" + std::string(niveles, ']');
}

TEST(DividirObjeto, ChecksTheShapeAndCapsTheNesting) {
    const int tope = json_archivo::PROFUNDIDAD_MAXIMA;
    const std::pair<std::string, Division> casos[] = {
        {"{}", Division::bien},
        {" \n{ \"a\" : 1 , \"b\":\"x\"}\t\n", Division::bien},
        {R"({"a": {"b": [1, {"c": "]}"}]}, "d": null})", Division::bien},
        {R"({"a\"}": "\\", "b": "\\\"{"})", Division::bien},
        {"{\"a\":" + anidado(tope - 1) + "}", Division::bien},  // the object is level 1
        {"{\"a\":" + anidado(tope) + "}", Division::hondo},
        {"{\"a\":" + std::string(50000, '[') + "}", Division::hondo},  // unclosed, refused as deep
        {"[1, 2]", Division::mala},
        {"\"a\"", Division::mala},
        {"", Division::mala},
        {"{roto", Division::mala},
        {R"({"a": 1)", Division::mala},
        {R"({"a": 1,})", Division::mala},
        {R"({"a" 1})", Division::mala},
        {R"({"a": })", Division::mala},
        {R"({"a": [1, 2}})", Division::mala},
        {R"({"a": "sin cerrar})", Division::mala},
        {R"({"a": 1} x)", Division::mala},
        {R"({"a": 1}{})", Division::mala},
    };
    std::vector<json_archivo::Miembro> miembros;
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(json_archivo::dividir_objeto(texto, miembros), esperado) << texto.substr(0, 80);

    ASSERT_EQ(json_archivo::dividir_objeto(R"({ "a\"}" : "\\",  "b":{"c" :[1]} })", miembros),
              Division::bien);
    ASSERT_EQ(miembros.size(), 2u);
    EXPECT_EQ(miembros[0].clave, R"("a\"}")");
    EXPECT_EQ(miembros[0].valor, R"("\\")");
    EXPECT_EQ(miembros[1].clave, R"("b")");
    EXPECT_EQ(miembros[1].valor, R"({"c" :[1]})");
}

class CacheJson : public prueba::ConDatos {};

// What the sorted-object writer wrote reads back whole, and merging into it writes exactly what
// that writer gives for the merged object: older versions and this one read each other's files.
TEST_F(CacheJson, ReadsAndWritesTheSortedObjectForm) {
    const json antes = {
        {"zeta|ultimo", {{"artista", "Zeta"}, {"anio", "2004"}, {"lista", {1, 2.5, "tres"}}}},
        {"ñandú|sí", nullptr},
        {"comilla \" y \\ barra", {{"x", json::object()}, {"y", json::array()}}},
        {"control \x01", "a\nb"},
        {"", true},
        {"n", -12},
    };
    const fs::path archivo = datos() / "resueltos.json";
    json_archivo::escribir(archivo, antes);

    json_archivo::Cache c = json_archivo::leer_cache(archivo);
    EXPECT_EQ(c.size(), antes.size());
    EXPECT_EQ(c.objeto(), antes);
    for (const auto& [clave, valor] : antes.items()) EXPECT_EQ(c.valor(clave), valor) << clave;
    EXPECT_FALSE(c.valor("falta"));

    const json nuevas = {{"nuevo|disco", {{"arte", "http://a/b.jpg"}, {"p", {{"q", {1}}}}}},
                         {"n", {{"ahora", "objeto"}}},
                         {"ütf \x02", "\""}};
    json_archivo::fusionar(archivo, nuevas);
    json despues = antes;
    despues.update(nuevas);
    EXPECT_EQ(prueba::leer(archivo), json_archivo::texto(despues));

    // Read again and merged with nothing: the same bytes.
    json_archivo::fusionar(archivo, json::object());
    EXPECT_EQ(prueba::leer(archivo), json_archivo::texto(despues));

    json_archivo::fusionar(datos() / "vacia.json", json::object());
    EXPECT_EQ(prueba::leer(datos() / "vacia.json"), "{}");
}

// Files written by hand or by other tools: compact, with escaped keys (repeated ones keep the last
// value, as the whole parse does), or starting with a byte-order mark.
TEST_F(CacheJson, ReadsFilesInOtherLayouts) {
    const std::pair<std::string, json> casos[] = {
        {R"({"a":1,"b":[1,{"c":null}],"\u00f1":"x","a":2})",
         {{"a", 2}, {"b", {1, {{"c", nullptr}}}}, {"ñ", "x"}}},
        {"\xEF\xBB\xBF{\"a\": 1}", {{"a", 1}}},
        {"{}", json::object()},
    };
    for (const auto& [texto, esperado] : casos) {
        prueba::escribir(datos() / "c.json", texto);
        json_archivo::Cache c;
        ASSERT_EQ(json_archivo::leer(datos() / "c.json", c), json_archivo::Lectura::bien) << texto;
        EXPECT_EQ(c.objeto(), esperado) << texto;
        json_archivo::fusionar(datos() / "c.json", json{{"z", 0}});
        json todo = esperado;
        todo["z"] = 0;
        EXPECT_EQ(json::parse(prueba::leer(datos() / "c.json")), todo) << texto;
    }
}

// An entry whose value does not parse reads as missing; the others stay, and the next write
// leaves it out and says so. The file as a whole is not thrown away.
TEST_F(CacheJson, ADamagedEntryCostsOnlyItself) {
    const fs::path archivo = datos() / "tags_artista.json";
    prueba::escribir(archivo,
                     "{\n  \"a\": 1,\n  \"b\": tru,\n  \"c\": {\"x\": [1, 01]},\n"
                     "  \"d\": \"\xff\",\n  \"e\": [\"ok\"]\n}");
    json_archivo::Cache c = json_archivo::leer_cache(archivo);
    EXPECT_EQ(c.valor("a"), json(1));
    EXPECT_FALSE(c.valor("b"));
    EXPECT_FALSE(c.valor("c"));
    EXPECT_FALSE(c.valor("d"));
    EXPECT_EQ(c.valor("e"), json::array({"ok"}));

    json_archivo::fusionar(archivo, json{{"b", true}});
    EXPECT_EQ(json::parse(prueba::leer(archivo)), (json{{"a", 1}, {"b", true}, {"e", {"ok"}}}));
    EXPECT_NE(prueba::leer(rutas::LOG())
                  .find("no pude leer 2 entradas de tags_artista.json (no es JSON valido), "
                        "las quito"),
              std::string::npos)
        << prueba::leer(rutas::LOG());
}

// A large cache is checked in stretches, side by side: merging into it keeps every sound entry,
// wherever the damaged one lies (first, middle, last stretch), and leaves out only that one.
TEST_F(CacheJson, ALargeCacheLosesOnlyItsDamagedEntryWhereverItLies) {
    json antes = json::object();
    for (int i = 0; i < 12000; ++i) {
        char clave[16];
        std::snprintf(clave, sizeof clave, "k%05d", i);
        antes[clave] = {{"arte", std::string(400, static_cast<char>('a' + i % 26))}, {"n", i}};
    }
    const fs::path archivo = datos() / "resueltos.json";
    const std::string sano = json_archivo::texto(antes);
    ASSERT_GT(sano.size(), std::size_t{4} << 20);
    for (const char* danada : {"", "k00000", "k06000", "k11999"}) {
        std::string texto = sano;
        json esperado = antes;
        if (*danada) {
            const std::size_t en = texto.find("\"n\": ", texto.find(std::string("\"") + danada));
            texto.replace(en + 5, 1, "01");  // a number with a leading zero is not JSON
            esperado.erase(danada);
        }
        prueba::escribir(archivo, texto);
        json_archivo::fusionar(archivo, json{{"nuevo", 1}});
        esperado["nuevo"] = 1;
        // Compared whole, not printed: the texts are megabytes long.
        const bool igual = prueba::leer(archivo) == json_archivo::texto(esperado);
        EXPECT_TRUE(igual) << "damaged entry: " << (*danada ? danada : "none");
    }
}

}  // namespace
