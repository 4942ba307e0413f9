// The engine's start-up entry as GLib reads it: `gio launch` (the same reader as GNOME's session
// for autostart entries) runs it for program folders full of characters that quoting must carry,
// "%" among them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop/accesos.hpp"
#include "desktop/linux/proceso.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;

// Points the XDG config and data folders into the temporary folder, so the entry that
// accesos::motor_al_iniciar writes lands where the test looks for it. TearDown puts the old values
// back; a variable that was unset is held as nullopt, so it is unset again rather than left empty.
class Accesos : public prueba::ConDatos {
  protected:
    void SetUp() override {
        prueba::ConDatos::SetUp();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* antes = std::getenv(v);
            antes_.emplace_back(v, antes ? std::optional<std::string>(antes) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", (tmp.ruta() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (tmp.ruta() / "compartido").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [v, antes] : antes_)
            if (antes)
                setenv(v.c_str(), antes->c_str(), 1);
            else
                unsetenv(v.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> antes_;
};

TEST_F(Accesos, GlibStartsTheEngineEntryWhateverTheProgramsFolder) {
    if (proceso::ejecutar({"sh", "-c", "command -v gio"}).estado != 0)
        GTEST_SKIP() << "gio no esta instalado";
    const std::vector<std::string> carpetas = {
        "Mis programas", "100% puro", "a%%b%u", "R&B l'ecran \"100%\" $HOME Música", "barra\\atras",
    };
    // Each round rewrites this one entry, while n gives each round its own output file, so a file
    // from an earlier folder cannot end the wait below.
    const fs::path entrada = tmp.ruta() / "config" / "autostart" / "fondalia-motor.desktop";
    int n = 0;
    for (const auto& nombre : carpetas) {
        SCOPED_TRACE(nombre);
        const fs::path salida = tmp.ruta() / ("salida" + std::to_string(n++));
        const fs::path programa = tmp.ruta() / nombre / "FondaliaMotor";
        // Writes its folder and arguments, one a line.
        prueba::escribir(programa,
                         "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                             salida.string() + "'\n");
        fs::permissions(programa, fs::perms::owner_all);
        ASSERT_TRUE(accesos::motor_al_iniciar(true, programa, {"--servicio", "50% y $x"}));

        // gio launch returns once the program is started, not when it ends, so the output is
        // polled for up to 200 x 25 ms, 5 seconds.
        const auto r = proceso::ejecutar({"gio", "launch", entrada.string()}, 30);
        ASSERT_EQ(r.estado, 0) << r.error;
        for (int i = 0; i < 200 && !fs::exists(salida); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // The shell creates the file before pwd and echo fill it, so finding it does not yet mean
        // the lines are there.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The first line comes from pwd, so the entry must also start the program in its own
        // folder.
        EXPECT_EQ(prueba::leer(salida),
                  programa.parent_path().string() + "\n--servicio\n50% y $x\n");
    }
}

}  // namespace
