// Giving the desktop back on Linux: what is read at install time and the commands that put it
// back, through recording stand-ins of gsettings, dbus-send and swaymsg on PATH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>
#include "desktop/escritorio_previo.hpp"
#include "desktop/linux/fondo_previo.hpp"

#include "desktop/linux/proceso.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using proceso::Argumentos;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sets an environment variable for the test's life, giving the old value back after.
class Variable {
  public:
    // The old value is copied before setenv, which may make the pointer from getenv invalid. The
    // name is kept only as a pointer, so it must outlive the object; the callers here pass
    // literals.
    Variable(const char* nombre, const std::string& valor) : nombre_(nombre) {
        const char* v = std::getenv(nombre);
        if (v) antes_ = v;
        ::setenv(nombre, valor.c_str(), 1);
    }
    ~Variable() {
        if (antes_)
            ::setenv(nombre_, antes_->c_str(), 1);
        else
            ::unsetenv(nombre_);
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

  private:
    const char* nombre_;
    std::optional<std::string> antes_;
};

// Stand-ins that record every call (arguments ended by \036, calls by \035, so scripts with line
// breaks survive) and answer reads from files of the test's choosing.
class DevolverFondo : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        bin = tmp.ruta() / "bin";
        const std::string registro = (tmp.ruta() / "llamadas").string();
        // The marks end items rather than separate them: a call with the arguments get and x is
        // stored as get, \036, x, \036, \035. An empty argument therefore still shows up as an
        // item of its own.
        const std::string anotar = "for a in \"$@\"; do printf '%s\\036' \"$a\" >> '" + registro +
                                   "'; done\nprintf '\\035' >> '" + registro + "'\n";
        const std::string b = bin.string();
        // Only get is answered, from the file named after schema and key. For a key without a
        // file, cat prints nothing on standard output and the script still ends with 0, so a
        // missing key looks like an empty answer.
        sustituto("gsettings",
                  anotar + "[ \"$1\" = get ] && cat '" + b + "/gsettings.'\"$2.$3\"\n");
        // The sixth argument is the Plasma script. Only one that contains JSON.stringify, the
        // reading one, gets an answer, wrapped in the string line of a dbus-send reply; scripts
        // that set something get none.
        sustituto("dbus-send", anotar +
                                   "case \"$6\" in *JSON.stringify*) printf '   string \"'; cat '" +
                                   b + "/plasma.json'; printf '\"\\n';; esac\n");
        sustituto("swaymsg", anotar + "[ \"$3\" = get_config ] && cat '" + b + "/sway.json'\n");
        camino_ = std::make_unique<Variable>("PATH", b + ":" + std::getenv("PATH"));
        casa_ = std::make_unique<Variable>("HOME", "/home/ana");
    }
    void TearDown() override {
        camino_.reset();
        casa_.reset();
    }

    void sustituto(const std::string& nombre, const std::string& cuerpo) {
        prueba::escribir(bin / nombre, "#!/bin/sh\n" + cuerpo + "exit 0\n");
        fs::permissions(bin / nombre, fs::perms::owner_all);
    }
    void responder(const std::string& archivo, const std::string& texto) {
        prueba::escribir(bin / archivo, texto);
    }

    // Cuts the record at each \035 into calls, and each call at its \036 marks into arguments, so
    // line breaks inside a Plasma script stay part of one argument. Text after the last mark is
    // dropped.
    std::vector<Argumentos> llamadas() {
        std::vector<Argumentos> r;
        std::string todo = prueba::leer(tmp.ruta() / "llamadas");
        for (std::size_t i = 0, fin; (fin = todo.find('\035', i)) != std::string::npos;
             i = fin + 1) {
            Argumentos a;
            const std::string una = todo.substr(i, fin - i);
            for (std::size_t j = 0, f; (f = una.find('\036', j)) != std::string::npos; j = f + 1)
                a.push_back(una.substr(j, f - j));
            r.push_back(a);
        }
        return r;
    }
    // The calls that change something, made while giving back.
    std::vector<Argumentos> devolver_y_ver(const std::string& resumen) {
        // Forgets the calls made by recordar, so that what is returned comes from giving back
        // alone.
        fs::remove(tmp.ruta() / "llamadas");
        const auto d = escritorio_previo::devolver(10);
        EXPECT_EQ(d.resumen, resumen);
        return llamadas();
    }

    fs::path bin;
    std::unique_ptr<Variable> camino_, casa_;
};

TEST_F(DevolverFondo, GnomeKeysReadAtInstallAreWrittenBackAtRemoval) {
    Variable escritorio("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const std::string esquema = "org.gnome.desktop.background";
    responder("gsettings." + esquema + ".picture-uri", "'file:///usr/share/fondo.png'\n");
    responder("gsettings." + esquema + ".picture-options", "'zoom'\n");
    // No dark key on this GNOME: nothing of it is put back.

    escritorio_previo::recordar();

    // The values go back in the quoted form in which gsettings printed them, without the final
    // line break; taking the quotes off would change what is written.
    EXPECT_THAT(
        devolver_y_ver("vuelve el fondo de antes (GNOME)"),
        ElementsAre(Argumentos{"set", esquema, "picture-uri", "'file:///usr/share/fondo.png'"},
                    Argumentos{"set", esquema, "picture-options", "'zoom'"}));
    EXPECT_FALSE(fs::exists(datos() / "fondo_previo.json")) << "given back once";
}

TEST_F(DevolverFondo, EachPlasmaDesktopGetsItsPluginAndImageBack) {
    Variable escritorio("XDG_CURRENT_DESKTOP", "KDE");
    // Three desktops: one with an image whose name holds both kinds of quote, one with a plain
    // colour plugin and no image, and one whose plugin name would close the string it is put into
    // and add a call.
    responder(
        "plasma.json",
        R"([{"pantalla":0,"plugin":"org.kde.image","imagen":"file:///home/ana/it's \"mine\".jpg"},)"
        R"({"pantalla":1,"plugin":"org.kde.color","imagen":""},)"
        R"({"pantalla":2,"plugin":"x'); evil(); ('","imagen":""}])");

    escritorio_previo::recordar();
    const auto hechas = devolver_y_ver("vuelve el fondo de antes (KDE Plasma)");

    ASSERT_EQ(hechas.size(), 2u) << "the desktop with a malformed plugin is left alone";
    // The script is the last argument of each dbus-send call.
    const std::string primero = hechas[0].back(), segundo = hechas[1].back();
    EXPECT_THAT(primero, HasSubstr("d.screen != 0"));
    EXPECT_THAT(primero, HasSubstr("d.wallpaperPlugin = \"org.kde.image\""));
    // The double quotes of the path come back escaped for the script, while the single quote needs
    // nothing inside a double-quoted string.
    EXPECT_THAT(primero,
                HasSubstr(R"(d.writeConfig('Image', "file:///home/ana/it's \"mine\".jpg"))"));
    EXPECT_THAT(segundo, HasSubstr("d.screen != 1"));
    EXPECT_THAT(segundo, HasSubstr("d.wallpaperPlugin = \"org.kde.color\""));
    // With no image recorded, the plugin alone is restored and no Image setting is written.
    EXPECT_THAT(segundo, testing::Not(HasSubstr("writeConfig")));
}

TEST_F(DevolverFondo, SwayOutputsGetTheirConfiguredBackgroundBack) {
    Variable escritorio("XDG_CURRENT_DESKTOP", "sway");
    // The \n and \" here are JSON escapes in a raw string: they become line breaks and quotes when
    // the reply is parsed, before the configuration lines are read. On the second line, bg follows
    // another setting of the same output.
    responder("sway.json",
              R"({"config": "output * bg /usr/share/sway/azul.png fill\n)"
              R"(output HDMI-A-1 resolution 1920x1080 bg \"~/Imágenes/mi fondo.png\" fit\n)"
              R"(output DP-2 bg #203040 solid_color\n"})");

    escritorio_previo::recordar();
    const auto hechas = devolver_y_ver("vuelve el fondo de antes (sway)");

    ASSERT_EQ(hechas.size(), 3u);
    EXPECT_EQ(hechas[0],
              (Argumentos{"--", "output", "*", "bg", "/usr/share/sway/azul.png", "fill"}));
    // A path with a blank reaches sway through a plain-named link to the expanded path.
    ASSERT_EQ(hechas[1].size(), 6u);
    EXPECT_EQ(hechas[1][2], "\"HDMI-A-1\"");
    EXPECT_EQ(hechas[1][5], "fit");
    // read_symlink returns the text of the link, so the target need not exist; "~" became
    // /home/ana through the HOME set in SetUp.
    EXPECT_EQ(fs::read_symlink(hechas[1][4]), "/home/ana/Imágenes/mi fondo.png");
    EXPECT_EQ(hechas[2], (Argumentos{"--", "output", "\"DP-2\"", "bg", "#203040", "solid_color"}));
}

TEST_F(DevolverFondo, OurOwnWallpaperOrAnUnreadableDesktopLeavesTheCurrentOne) {
    {
        Variable escritorio("XDG_CURRENT_DESKTOP", "GNOME");
        // A picture inside the program's own data folder is no wallpaper from before, so recordar
        // writes no file for it.
        responder("gsettings.org.gnome.desktop.background.picture-uri",
                  "'" + (datos() / "x.jpg").string() + "'\n");
        escritorio_previo::recordar();
        EXPECT_FALSE(fs::exists(datos() / "fondo_previo.json"));
    }
    Variable escritorio("XDG_CURRENT_DESKTOP", "Hyprland");
    escritorio_previo::recordar();
    // With nothing remembered, giving back runs no command at all and only the summary explains
    // why.
    EXPECT_THAT(
        devolver_y_ver("el fondo que hay se queda (este escritorio no deja leer el de antes)"),
        testing::IsEmpty());
}

TEST(FondoPrevio, SwayConfigurationLinesAreReadAsSwayReadsThem) {
    struct Caso {
        const char* config;
        std::vector<fondo_previo::Sway> leidos;
    };
    // The fields are output, picture, mode and fallback colour, the last one empty when the line
    // gives none. When two lines name the same output the later one stays, so /b.png replaces
    // /a.png. Commented lines, other output settings, exec lines and malformed colours yield no
    // entry.
    const Caso casos[] = {
        {"output * bg /a.png fill", {{"*", "/a.png", "fill", ""}}},
        {"  output eDP-1 background '/b c.png' center #000000",
         {{"eDP-1", "/b c.png", "center", "#000000"}}},
        {"output * bg /a.png\noutput * bg /b.png tile", {{"*", "/b.png", "tile", ""}}},
        {"# output * bg /a.png fill\noutput * mode 1920x1080\nexec swaybg -i /c.png", {}},
        {"output * bg #zzzzzz solid_color", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.config);
        // Building the reply with the JSON library escapes the line breaks and quotes of each
        // case.
        const std::string respuesta = nlohmann::json{{"config", c.config}}.dump();
        EXPECT_EQ(fondo_previo::sways_leidos(respuesta), c.leidos);
    }
    EXPECT_TRUE(fondo_previo::sways_leidos("no es json").empty());
    EXPECT_EQ(fondo_previo::expandir_casa("~/f.png", "/home/ana"), "/home/ana/f.png");
    EXPECT_EQ(fondo_previo::expandir_casa("$HOME/f.png", "/home/ana"), "/home/ana/f.png");
    // The home folder is put in only at the start of a path; a "~" further on is an ordinary
    // folder name.
    EXPECT_EQ(fondo_previo::expandir_casa("/x/~/f.png", "/home/ana"), "/x/~/f.png");
}

// Sway reads its command as text in which ";" starts another command, so a bad output name, mode
// or colour throws instead of being passed on. The Plasma script does the same for a plugin name
// with a quote and for a negative screen number.
TEST(FondoPrevio, ValuesThatCouldBreakOutOfTheCommandAreRefused) {
    EXPECT_THROW(fondo_previo::sway_devolver({"A\"; exec x", "/a", "fill", ""}, "/a"),
                 std::runtime_error);
    EXPECT_THROW(fondo_previo::sway_devolver({"*", "/a", "fill; exec x", ""}, "/a"),
                 std::runtime_error);
    EXPECT_THROW(fondo_previo::sway_devolver({"*", "", "solid_color", "red; exec x"}, ""),
                 std::runtime_error);
    EXPECT_THROW(fondo_previo::guion_kde_devolver({0, "a'); x('", ""}), std::runtime_error);
    EXPECT_THROW(fondo_previo::guion_kde_devolver({-1, "org.kde.image", ""}), std::runtime_error);
}

}  // namespace
