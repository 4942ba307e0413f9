// The Task Scheduler definition: its bytes, its user, and the command read back from what the
// scheduler prints.
#include <gtest/gtest.h>

#include "desktop/tarea_xml.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

// The macro must be defined by the build as the path of the golden files' folder.
const fs::path DATOS = FONDALIA_DORADOS;

// The path mixes XML's special characters with a letter outside ASCII, so both the escaping and
// the change to UTF-16 must be right to match.
TEST(TareaXml, TheDefinitionMatchesTheGoldenFileByteForByte) {
    const std::string xml =
        tarea::definicion("EQUIPO\\ana", "C:\\Programas\\R&B <y> Ñu\\Fondalia.exe", "--una-vez");
    EXPECT_EQ(tarea::utf16le_con_bom(xml), prueba::leer(DATOS / "tarea.xml"));
}

// The backslash appears only when both parts are present, and an empty domain counts as missing.
TEST(TareaXml, TheUserLeavesOutWhatIsMissing) {
    struct Caso {
        std::optional<std::string> dominio, nombre;
        std::string usuario;
    };
    const std::vector<Caso> casos = {
        {"EQUIPO", "ana", "EQUIPO\\ana"},   {std::nullopt, "ana", "ana"},     {"", "ana", "ana"},
        {"EQUIPO", std::nullopt, "EQUIPO"}, {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : casos) EXPECT_EQ(tarea::usuario(c.dominio, c.nombre), c.usuario);
}

// Reading back must undo the escaping, drop the surrounding blanks and quotes, and resolve numeric
// references: &#xF1; is U+00F1, which is C3 B1 in UTF-8.
TEST(TareaXml, TheCommandReadBackIsTheOneWritten) {
    for (const std::string comando :
         {"C:\\R&B\\Fondalia.exe", "C:\\a <b> & c\\Fondalia.exe", "C:\\Música\\l'ecran\\F.exe"}) {
        SCOPED_TRACE(comando);
        EXPECT_EQ(tarea::comando_en_xml(tarea::definicion("u", comando, "--una-vez")), comando);
    }
    // As the scheduler may print it: spread over lines, quoted, with character references.
    EXPECT_EQ(
        tarea::comando_en_xml("<Exec>\r\n  <Command>\r\n   \"C:\\R&amp;B&#32;x\\&#xF1;.exe\"\r\n"
                              "  </Command>\r\n</Exec>"),
        "C:\\R&B x\\\xC3\xB1.exe");
    // A definition without a command gives empty text, not an error.
    EXPECT_EQ(tarea::comando_en_xml("<Task><Actions/></Task>"), "");
}

// The ten bytes are two for the mark, two each for the first two letters and four for the last
// character: U+1F3B5 lies above FFFF and becomes the pair D83C DFB5, low byte first. The length is
// explicit because the text holds zero bytes, and the literal is split so that the "a" is not read
// as part of the hex escape before it.
TEST(TareaXml, Utf16KeepsEveryCharacter) {
    EXPECT_EQ(tarea::utf16le_con_bom("a\xC3\xB1\xF0\x9F\x8E\xB5"),
              std::string("\xFF\xFE"
                          "a\0\xF1\0\x3C\xD8\xB5\xDF",
                          10));
    // A byte that is not valid UTF-8 becomes U+FFFD instead of raising or vanishing.
    EXPECT_EQ(tarea::utf16le_con_bom("\xFF"), std::string("\xFF\xFE\xFD\xFF", 4));
}

}  // namespace
