// The Store package's manifest template: well-formed XML (checked by xmllint where installed) that
// names the executables the build makes, the resident one as the start-up task.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "desktop/linux/proceso.hpp"
#include "desktop/residentes.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

const fs::path MANIFIESTO = fs::path(FONDALIA_RESOURCES) / "AppxManifest.xml";

std::vector<std::string> ejecutables(const std::string& xml) {
    std::vector<std::string> r;
    const std::regex patron(R"re(Executable="([^"]+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), patron);
         it != std::sregex_iterator(); ++it)
        r.push_back((*it)[1]);
    return r;
}

TEST(Manifiesto, IsWellFormedAndNamesTheBuiltExecutables) {
    const std::string xml = prueba::leer(MANIFIESTO);
    ASSERT_FALSE(xml.empty());
    if (proceso::ejecutar({"xmllint", "--version"}).estado == 0) {
        auto r = proceso::ejecutar({"xmllint", "--noout", MANIFIESTO.string()});
        EXPECT_EQ(r.estado, 0) << r.error;
    }
    // The build's executables (bin/ on Linux carries the same names without ".exe").
    for (const std::string nombre : {"fondalia", "FondaliaMotor"}) {
        EXPECT_TRUE(fs::exists(fs::path(FONDALIA_BIN) / nombre)) << nombre;
        EXPECT_THAT(ejecutables(xml), Contains(nombre + ".exe"));
    }
    // The start-up task starts the resident engine.
    EXPECT_TRUE(std::regex_search(
        xml, std::regex(R"(Category="windows.startupTask"\s+Executable="FondaliaMotor.exe")")));
    EXPECT_EQ(std::string(residentes::MOTOR()), "FondaliaMotor");
}

}  // namespace
