// The commands each Linux backend runs, checked through a recording process runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/linux/fondos_linux.hpp"
#include "desktop/linux/ordenes.hpp"
#include "support/temporal.hpp"

namespace {

namespace fs = std::filesystem;
using proceso::Argumentos;
using proceso::Resultado;
using sesion::Tipo;
using ::testing::ElementsAre;

// A path with blanks, both quotes, a dollar sign and a non-ASCII letter.
const fs::path RARA = "/home/ana/Imágenes/Fondalia/AC\"DC - It's $(a) b.jpg";

// Records every command; answers by program name (argv[0]), success with no output otherwise.
// `gsettings get` answers what `gsettings set` stored, unless dconf is told to lose it (as without
// a session bus: the setting exits 0 with a warning and nothing is kept).
struct Ejecutor {
    // Commands in the order they ran, except gsettings get, which is answered without being
    // recorded.
    std::vector<Argumentos> hechas;
    std::map<std::string, Resultado> respuestas;
    std::map<std::string, Resultado> respuestas_a_argumento;  // keyed by argv[0] + " " + argv[3]
    // Keyed by schema, a blank and the key name, as in "org.gnome.desktop.background picture-uri".
    std::map<std::string, std::string> dconf;
    bool dconf_pierde = false;

    // The function holds a pointer to this object, so a test can change the answers after
    // installing the backend and the next command sees them. The object must stay in place as long
    // as the backend may call it.
    proceso::Ejecutor funcion() {
        return [this](const Argumentos& a) {
            // Reads come first and leave no trace, so the lists the tests expect hold only the
            // commands that set something. A key never stored answers an empty line with status 0.
            if (a.size() == 4 && a[0] == "gsettings" && a[1] == "get")
                return Resultado{0, dconf[a[2] + " " + a[3]] + "\n", ""};
            hechas.push_back(a);
            // An answer for the key comes before the store below: a gsettings set told to fail
            // leaves no value in dconf. The size check protects a[3] from short commands such as
            // feh with one picture.
            if (a.size() > 3)
                if (auto r = respuestas_a_argumento.find(a[0] + " " + a[3]);
                    r != respuestas_a_argumento.end())
                    return r->second;
            if (a.size() == 5 && a[0] == "gsettings" && a[1] == "set") {
                if (dconf_pierde)
                    return Resultado{0, "",
                                     "(process:1): dconf-WARNING **: failed to commit changes to "
                                     "dconf: Cannot autolaunch D-Bus without X11 $DISPLAY\n"};
                // The value is kept exactly as given, quotes included, so reading it back matches
                // unless the test makes dconf lose it.
                dconf[a[2] + " " + a[3]] = a[4];
            }
            auto r = respuestas.find(a[0]);
            return r == respuestas.end() ? Resultado{} : r->second;
        };
    }
};

class BackendsLinux : public prueba::ConDatos {
  protected:
    Ejecutor ejecutor;

    // The folder for links is inside the temporary folder, where the sway test looks for them.
    void instalar(Tipo tipo) {
        fondos_linux::Opciones o;
        o.tipo = tipo;
        o.ejecutar = ejecutor.funcion();
        o.enlaces = tmp.ruta() / "enlaces";
        monitores::usar(fondos_linux::plataforma(o));
    }
    // The installed backend points into ejecutor, so it is taken out before the fixture and its
    // members are destroyed.
    void TearDown() override { monitores::restablecer(); }
};

TEST_F(BackendsLinux, GnomeSetsLightAndDarkAddressesWithoutQuotingTrouble) {
    instalar(Tipo::gnome);
    monitores::poner_fondo(RARA);
    // The outer single quotes are part of the value gsettings parses. The quote in "It's" becomes
    // %27, so it cannot end that value early; the letter á becomes its two UTF-8 bytes, %C3%A1.
    const std::string uri =
        "'file:///home/ana/Im%C3%A1genes/Fondalia/AC%22DC%20-%20It%27s%20%24%28a%29%20b.jpg'";
    const std::string esquema = "org.gnome.desktop.background";
    EXPECT_THAT(ejecutor.hechas,
                ElementsAre(Argumentos{"gsettings", "set", esquema, "picture-uri", uri},
                            Argumentos{"gsettings", "set", esquema, "picture-uri-dark", uri},
                            Argumentos{"gsettings", "set", esquema, "picture-options", "'zoom'"}));
}

TEST_F(BackendsLinux, GnomeToleratesAMissingDarkKeyButNotAFailedLightKey) {
    instalar(Tipo::gnome);
    // The answer is tied to the fourth word of the command, so the dark key fails while the light
    // key and the picture options still succeed.
    ejecutor.respuestas_a_argumento["gsettings picture-uri-dark"] = {1, "", "No such key"};
    EXPECT_NO_THROW(monitores::poner_fondo("/f/a.jpg"));
    ejecutor.respuestas_a_argumento["gsettings picture-uri"] = {1, "", "No schema installed\n"};
    try {
        monitores::poner_fondo("/f/a.jpg");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message joins the exit status with the error text, without its final line break.
        EXPECT_STREQ(
            e.what(),
            "no pude poner el fondo: gsettings termino con estado 1 (No schema installed)");
    }
}

// gsettings ends with 0 when dconf could not keep the value: it is read back, and a value that
// did not stick is an error naming dconf's warning. Then the real gsettings, without a bus (the
// warning) and inside dbus-run-session (kept).
TEST_F(BackendsLinux, AGnomeWallpaperThatDconfDidNotKeepIsAnError) {
    instalar(Tipo::gnome);
    // The set reports success but stores nothing, so the read that follows gives an empty line and
    // not the value just set.
    ejecutor.dconf_pierde = true;
    try {
        monitores::poner_fondo("/f/a.jpg");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(),
                    ::testing::StartsWith("no pude poner el fondo: gsettings no lo guardo "
                                          "((process:1): dconf-WARNING **: failed to "
                                          "commit changes"));
    }
    ejecutor.dconf_pierde = false;
    EXPECT_NO_THROW(monitores::poner_fondo("/f/a.jpg"));

    if (proceso::ejecutar({"sh", "-c", "command -v gsettings && command -v dbus-run-session"})
            .estado != 0)
        GTEST_SKIP() << "gsettings o dbus-run-session no estan instalados";
    const fs::path casa = tmp.ruta() / "casa";
    fs::create_directories(casa);
    // env -i clears the environment, so neither the bus nor the display of the session running the
    // tests reaches gsettings, and HOME and XDG_CONFIG_HOME keep its settings in the temporary
    // folder.
    const proceso::Argumentos entorno = {"env",
                                         "-i",
                                         "HOME=" + casa.string(),
                                         "XDG_CONFIG_HOME=" + (casa / "config").string(),
                                         "XDG_RUNTIME_DIR=" + (casa / "run").string(),
                                         "PATH=/usr/bin:/bin"};
    fondos_linux::Opciones o;
    o.tipo = Tipo::gnome;
    // The function below captures this by reference, so turning it on later changes the same
    // installed backend.
    bool con_bus = false;
    o.ejecutar = [&](const Argumentos& a) {
        Argumentos todo = entorno;
        // Each command gets a bus of its own, so the set and the read that checks it run on
        // different buses. The value passes only if it reached the dconf file under
        // XDG_CONFIG_HOME.
        if (con_bus) todo.insert(todo.end(), {"dbus-run-session", "--"});
        todo.insert(todo.end(), a.begin(), a.end());
        return proceso::ejecutar(todo, 60);
    };
    monitores::usar(fondos_linux::plataforma(o));
    try {
        monitores::poner_fondo("/f/sin bus.jpg");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("gsettings no lo guardo"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("failed to commit changes to dconf"));
    }
    con_bus = true;
    EXPECT_NO_THROW(monitores::poner_fondo("/f/con bus.jpg"));
}

TEST_F(BackendsLinux, CinnamonUsesItsOwnSchemaAndNoMonitorObject) {
    instalar(Tipo::cinnamon);
    monitores::poner_fondo("/f/a.jpg");
    ASSERT_FALSE(ejecutor.hechas.empty());
    EXPECT_EQ(ejecutor.hechas[0][2], "org.cinnamon.desktop.background");
    // Without separate monitors the count is 0, and asking for one picture per monitor throws
    // instead of setting one for the whole desktop.
    EXPECT_EQ(monitores::cuantos(), 0);
    EXPECT_THROW(monitores::poner_en_cada_uno({"/f/a.jpg"}, std::nullopt), std::runtime_error);
}

TEST_F(BackendsLinux, KdeSetsEachScreenThroughPlasmaScripts) {
    instalar(Tipo::kde);
    // The same reply answers every dbus-send. The text "0 1" lists two screen numbers, which gives
    // the count of 2.
    ejecutor.respuestas["dbus-send"] = {0, "method return time=1 sender=:1.2\n   string \"0 1\"\n",
                                        ""};
    EXPECT_EQ(monitores::cuantos(), 2);
    // Drops the listing made by cuantos, so the indexes below start at the next call.
    ejecutor.hechas.clear();
    EXPECT_EQ(monitores::poner_en_cada_uno({RARA, "/f/b.jpg"}, std::nullopt), 2);
    ASSERT_EQ(ejecutor.hechas.size(), 3u);  // the screen list, then one script per screen
    const Argumentos& primera = ejecutor.hechas[1];
    // The last argument is the script, checked apart by its parts; everything before it must match
    // exactly.
    EXPECT_THAT(std::vector<std::string>(primera.begin(), primera.end() - 1),
                ElementsAre("dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell",
                            "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"));
    EXPECT_THAT(primera.back(), ::testing::HasSubstr("var pantalla = 0;"));
    EXPECT_THAT(primera.back(),
                ::testing::HasSubstr("writeConfig('Image', \"file:///home/ana/Im%C3%A1genes/"
                                     "Fondalia/AC%22DC%20-%20It%27s%20%24%28a%29%20b.jpg\")"));
    EXPECT_THAT(ejecutor.hechas[2].back(), ::testing::HasSubstr("var pantalla = 1;"));
    EXPECT_THAT(ejecutor.hechas[2].back(), ::testing::HasSubstr("file:///f/b.jpg"));
}

TEST_F(BackendsLinux, KdeWithoutPlasmashellCountsZero) {
    instalar(Tipo::kde);
    ejecutor.respuestas["dbus-send"] = {1, "", "Error org.freedesktop.DBus.Error.ServiceUnknown"};
    // When the screens cannot be asked for, the count is 0 and no error is thrown.
    EXPECT_EQ(monitores::cuantos(), 0);
}

TEST_F(BackendsLinux, XfceSetsEveryWorkspaceOfOneMonitorAndCreatesAMissingProperty) {
    instalar(Tipo::xfce);
    // The position in this list is the monitor's number: HDMI-1 is 0 and DP-2 is 1.
    ejecutor.respuestas["xrandr"] = {0,
                                     "Monitors: 2\n 0: +*HDMI-1 1920/508x1080/286+0+0  HDMI-1\n"
                                     " 1: +DP-2 1920/508x1080/286+1920+0  DP-2\n",
                                     ""};
    // HDMI-10 begins with the same letters as HDMI-1, so comparing names by prefix alone would
    // pick it up too. The image-style property must not be taken for a picture, and DP-2 has no
    // property at all.
    ejecutor.respuestas["xfconf-query"] = {
        0,
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
        "/backdrop/screen0/monitorHDMI-10/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n",
        ""};
    // The second argument is the monitor to leave out. Leaving out 1 sets both workspaces of
    // HDMI-1; leaving out 0 sets DP-2, whose property has to be created. Both calls return 1, as
    // monitors are counted and not properties.
    EXPECT_EQ(monitores::poner_en_cada_uno({RARA}, "1"), 1);
    EXPECT_EQ(monitores::poner_en_cada_uno({RARA}, "0"), 1);
    const auto& h = ejecutor.hechas;
    const Argumentos crear = {"xfconf-query",
                              "--channel",
                              "xfce4-desktop",
                              "--property",
                              "/backdrop/screen0/monitorDP-2/workspace0/last-image",
                              "--create",
                              "--type",
                              "string",
                              "--set",
                              RARA.string()};
    // The commands are searched for anywhere in the record, so the order of listing and setting
    // does not matter.
    EXPECT_NE(std::find(h.begin(), h.end(), crear), h.end());
    for (const char* ws : {"workspace0", "workspace1"}) {
        const Argumentos poner = {
            "xfconf-query",
            "--channel",
            "xfce4-desktop",
            "--property",
            std::string("/backdrop/screen0/monitorHDMI-1/") + ws + "/last-image",
            "--set",
            RARA.string()};
        EXPECT_NE(std::find(h.begin(), h.end(), poner), h.end()) << ws;
    }
    for (const auto& a : h)  // never the look-alike monitor
        for (const auto& x : a) EXPECT_EQ(x.find("HDMI-10"), std::string::npos);
}

TEST_F(BackendsLinux, SwaySetsOutputsAndHandsOddPathsThroughAPlainLink) {
    instalar(Tipo::sway);
    // The inactive output HDMI-A-1 is passed over, which leaves two of the three, and the pictures
    // go to eDP-1 and DP-3 in that order.
    ejecutor.respuestas["swaymsg"] = {
        0,
        R"([{"name":"eDP-1","active":true},{"name":"HDMI-A-1","active":false},{"name":"DP-3","active":true}])",
        ""};
    EXPECT_EQ(monitores::cuantos(), 2);
    ejecutor.hechas.clear();
    prueba::escribir(tmp.ruta() / "imagen rara $(x).jpg", "jpeg");
    EXPECT_EQ(monitores::poner_en_cada_uno({"/f/a.jpg", tmp.ruta() / "imagen rara $(x).jpg"},
                                           std::nullopt),
              2);
    ASSERT_EQ(ejecutor.hechas.size(), 3u);
    EXPECT_EQ(ejecutor.hechas[1],
              (Argumentos{"swaymsg", "--", "output", "\"eDP-1\"", "bg", "/f/a.jpg", "fill"}));
    // Word 5 of the command is the picture. Sway reads the command as text, so a path with blanks
    // or "$(" is replaced by a link with a plain name that leads to the real file.
    const fs::path enlace = ejecutor.hechas[2][5];
    EXPECT_TRUE(ordenes::ruta_llana(enlace)) << enlace;
    EXPECT_EQ(enlace.parent_path(), tmp.ruta() / "enlaces");
    EXPECT_EQ(fs::read_symlink(enlace), tmp.ruta() / "imagen rara $(x).jpg");
    EXPECT_EQ(ejecutor.hechas[2][3], "\"DP-3\"");

    ejecutor.hechas.clear();
    monitores::poner_fondo("/f/a.jpg");
    // The star addresses all outputs in one command and is quoted like an output name.
    EXPECT_EQ(ejecutor.hechas.back(),
              (Argumentos{"swaymsg", "--", "output", "\"*\"", "bg", "/f/a.jpg", "fill"}));
}

TEST_F(BackendsLinux, X11KeepsTheOtherMonitorsImagesWhenSettingOne) {
    instalar(Tipo::x11);
    ejecutor.respuestas["xrandr"] = {0,
                                     "Monitors: 3\n 0: +*M0 1920/508x1080/286+0+0  screen\n"
                                     " 1: +M1 1920/508x1080/286+1920+0  none\n"
                                     " 2: +M2 1920/508x1080/286+3840+0  none\n",
                                     ""};
    // This picture is remembered for every monitor, which the next call depends on.
    monitores::poner_fondo(RARA);
    EXPECT_EQ(ejecutor.hechas.back(), (Argumentos{"feh", "--bg-fill", RARA.string()}));
    // feh sets all monitors in one run, so the command must name a picture for each. Leaving out
    // monitor 0 keeps its earlier picture, and the single new one is repeated for monitors 1 and
    // 2: two monitors changed.
    EXPECT_EQ(monitores::poner_en_cada_uno({"/f/b.jpg"}, "0"), 2);
    EXPECT_EQ(ejecutor.hechas.back(),
              (Argumentos{"feh", "--bg-fill", RARA.string(), "/f/b.jpg", "/f/b.jpg"}));
    // Now monitor 2 is left out and keeps /f/b.jpg from the previous call, while 0 and 1 get the
    // new picture.
    EXPECT_EQ(monitores::poner_en_cada_uno({"/f/c.jpg"}, "2"), 2);
    EXPECT_EQ(ejecutor.hechas.back(),
              (Argumentos{"feh", "--bg-fill", "/f/c.jpg", "/f/c.jpg", "/f/b.jpg"}));
}

TEST_F(BackendsLinux, UserProgramInTheDataFolderOverridesTheDesktop) {
    const fs::path programa = datos() / "poner_fondo";
    prueba::escribir(programa, "#!/bin/sh\n");
    instalar(Tipo::gnome);
    // Not executable yet: the desktop's own backend.
    monitores::poner_fondo("/f/a.jpg");
    EXPECT_EQ(ejecutor.hechas.back()[0], "gsettings");

    // The backend is not installed again: whether the program can be run is looked at when a
    // wallpaper is set or monitors are counted.
    fs::permissions(programa, fs::perms::owner_all);
    // One monitor name a line; the empty line at the end is not counted, so there are 2.
    ejecutor.respuestas[programa.string()] = {0, "izquierdo\nderecho\n\n", ""};
    EXPECT_EQ(monitores::cuantos(), 2);
    EXPECT_EQ(ejecutor.hechas.back(), (Argumentos{programa.string(), "--monitores"}));
    monitores::poner_fondo(RARA);
    EXPECT_EQ(ejecutor.hechas.back(), (Argumentos{programa.string(), RARA.string()}));
    // Leaving out number 0, izquierdo, leaves derecho, and the program gets that name and not a
    // number.
    EXPECT_EQ(monitores::poner_en_cada_uno({"/f/b.jpg"}, "0"), 1);
    EXPECT_EQ(ejecutor.hechas.back(), (Argumentos{programa.string(), "/f/b.jpg", "derecho"}));

    // A failing program is not replaced by the desktop's own backend: counting gives 0 and setting
    // a wallpaper throws.
    ejecutor.respuestas[programa.string()] = {3, "", "sin permiso\n"};
    EXPECT_EQ(monitores::cuantos(), 0);
    EXPECT_THROW(monitores::poner_fondo("/f/a.jpg"), std::runtime_error);
}

TEST_F(BackendsLinux, UnknownSessionRaisesAndCountsZero) {
    instalar(Tipo::ninguno);
    EXPECT_THROW(monitores::poner_fondo("/f/a.jpg"), std::runtime_error);
    EXPECT_EQ(monitores::cuantos(), 0);
    // The error comes before any program is run.
    EXPECT_TRUE(ejecutor.hechas.empty());
}

TEST(Proceso, RunsWithoutAShellAndReportsStatusAndOutput) {
    // printf repeats its format for each argument, so the "|" marks show where one argument ended.
    // A shell would have run $(echo no) and removed the quotes around c.
    auto r = proceso::ejecutar({"printf", "%s|", "a b", "$(echo no)", "'c'"});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.salida, "a b|$(echo no)|'c'|");
    r = proceso::ejecutar({"sh", "-c", "echo queja >&2; exit 7"});
    EXPECT_EQ(r.estado, 7);
    EXPECT_EQ(proceso::primera_linea(r.error), "queja");
    // A program that cannot be started is reported as status 127, the number a shell uses, and not
    // as an exception.
    EXPECT_EQ(proceso::ejecutar({"/no/existe/programa"}).estado, 127);
    // The second argument is a limit in seconds: sleep would take 5, is stopped after 1, and the
    // status is 124.
    EXPECT_EQ(proceso::ejecutar({"sleep", "5"}, 1).estado, 124);
}

TEST(Ordenes, ReadMonitorListsOfEachTool) {
    EXPECT_THAT(ordenes::monitores_xrandr("Monitors: 2\n 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n"
                                          " 1: +HDMI-1 2560/597x1440/336+1920+0  HDMI-1\n"),
                ElementsAre("eDP-1", "HDMI-1"));
    EXPECT_TRUE(ordenes::monitores_xrandr("Monitors: 0\n").empty());
    EXPECT_TRUE(ordenes::salidas_sway("no es json").empty());
    // An empty string in the reply is still an answer; nullopt means that the reply holds no
    // string.
    EXPECT_EQ(ordenes::texto_dbus("method return\n   string \"\"\n"), std::string());
    EXPECT_EQ(ordenes::texto_dbus("Error"), std::nullopt);
    // Words that are not numbers are dropped when the screen list is read, but in a script to be
    // run such a screen is refused with an error.
    EXPECT_THAT(ordenes::pantallas_kde("0 2 x"), ElementsAre("0", "2"));
    EXPECT_THROW(ordenes::guion_kde_poner("/a.jpg", std::string("0; evil()")), std::runtime_error);
}

}  // namespace
