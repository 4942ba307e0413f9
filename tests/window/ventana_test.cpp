// The window's widgets on Qt's offscreen platform: clicks on cells, menus, the language rebuild,
// preview jobs through the result queue, the status texts and what reaches config.json.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "engine/configuracion.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/rutas.hpp"
#include "rendering/icono.hpp"
#include "rendering/imagen/codecs.hpp"
#include "support/temporal.hpp"
#include "window/app.hpp"
#include "window/arranque.hpp"
#include "window/widgets.hpp"

namespace {

using namespace app;
namespace fs = std::filesystem;

struct Caja_ {
    Caja tipo;
    std::string texto;
};

class Ventana : public prueba::ConDatos {
  protected:
    void SetUp() override {
        ConDatos::SetUp();
        idiomas::usar_carpeta(fs::path(FONDALIA_RESOURCES) / "idiomas");
    }

    // Services that touch nothing outside the test: threads are started by hand.
    Servicios servicios() {
        Servicios s;
        s.monitores = [this] { return monitores; };
        s.arranca_con_windows = [this] { return std::optional<bool>(arranca); };
        s.arrancar_con_windows = [this](bool) { return arranque_bien; };
        s.abrir_web = [this](const std::string& d) { abiertas.push_back(d); };
        s.generar = [this](const Config& cfg, const std::string& clave, const Avisar& avisar) {
            claves_generadas.push_back(clave);
            cfg_generar = cfg;
            return generar(clave, avisar);
        };
        s.top_disco = [this](const Config&) {
            ++top_pedidos;
            return top;
        };
        s.lanzar = [this](std::function<void()> f) { hilos.push_back(std::move(f)); };
        s.caja = [this](Caja t, const std::string&, const std::string& x) {
            cajas.push_back({t, x});
            return t != Caja::pregunta || si;
        };
        return s;
    }

    void config(const std::string& texto) { prueba::escribir(rutas::CONFIG(), texto); }

    void correr_hilos() {
        auto pendientes = std::move(hilos);
        hilos.clear();
        for (auto& h : pendientes) h();
    }

    fs::path fondo_falso() {
        const fs::path p = tmp.ruta() / "fondo.jpg";
        imagen::guardar_jpeg(imagen::nueva(2560, 1600, imagen::Modo::RGB, imagen::rgb(200, 40, 40)),
                             p);
        return p;
    }

    int monitores = 1;
    bool arranca = false;  // whether the start-up entry exists
    bool si = true;        // the answer to questions
    bool arranque_bien = true;
    std::optional<std::pair<std::string, std::string>> top;
    int top_pedidos = 0;
    std::function<std::optional<fs::path>(const std::string&, const Avisar&)> generar =
        [](const std::string&, const Avisar&) { return std::optional<fs::path>(); };
    std::vector<std::string> abiertas, claves_generadas;
    Config cfg_generar;
    std::vector<std::function<void()>> hilos;
    std::vector<Caja_> cajas;
};

QString t(const std::string& idioma, const std::string& clave) {
    return QString::fromStdString(idiomas::t(idioma, clave));
}

// Drawing the icon files at every size costs the first start a few hundred milliseconds, so the
// window opens with a drawn logo and takes the files' icon once a worker has written them.
TEST_F(Ventana, AtTheFirstStartTheIconFilesAreWrittenOffTheWindowsThread) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    App w(servicios());
    EXPECT_EQ(w.windowIcon().availableSizes(), (QList<QSize>{QSize(64, 64)}));
    EXPECT_FALSE(fs::exists(icono::ICO()));
    EXPECT_FALSE(fs::exists(icono::PNG()));

    correr_hilos();
    EXPECT_TRUE(fs::exists(icono::ICO()));
    EXPECT_TRUE(fs::exists(icono::PNG()));
    w._bombear();
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(512, 512)));

    // Later starts read the files at once and start no drawing job.
    App otra(servicios());
    EXPECT_TRUE(otra.windowIcon().availableSizes().contains(QSize(512, 512)));
}

// The preview button spans the three buttons under it from the start, also in a window rebuilt
// for another source, not only once a later layout pass has measured them.
TEST_F(Ventana, ThePreviewButtonIsAsWideAsTheThreeButtonsUnderItFromTheStart) {
    for (const char* cfg :
         {R"({"idioma": "en", "usuario": "ana"})", R"({"idioma": "en", "servicio": "spotify"})"}) {
        config(cfg);
        App w(servicios());
        int ancho = 2 * 5;
        QPushButton* previa = nullptr;
        for (auto* b : w.findChildren<QPushButton*>()) {
            for (const char* clave : {"marcar_todo", "desmarcar_todo", "restablecer"})
                if (b->text() == t("en", clave)) ancho += b->sizeHint().width();
            if (b->text() == t("en", "crear_previa")) previa = b;
        }
        ASSERT_NE(previa, nullptr);
        EXPECT_EQ(previa->parentWidget()->width(), ancho) << cfg;
    }
}

TEST_F(Ventana, FreshWindowShowsTheFactorySelectionAndClicksChangeIt) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    App w(servicios());
    EXPECT_EQ(w.windowTitle(), "Fondalia");
    EXPECT_EQ(w.texto_contador(), "57 wallpapers selected");
    EXPECT_EQ(w.texto_estado(), t("en", "ayuda_area"));
    EXPECT_EQ(w.lienzo()->texto_actual(), t("en", "vista_previa"));
    // One monitor: no drop-down list and no per-monitor box.
    EXPECT_EQ(w.findChild<QComboBox*>(), nullptr);
    for (auto* c : w.findChildren<QCheckBox*>()) EXPECT_NE(c->text(), t("en", "por_monitor"));

    CeldaWidget* hoja = w.widget_celda("discos|7day|1");
    ASSERT_NE(hoja, nullptr);
    const bool antes = w.ajustes().seleccion.contains("discos|7day|1");
    QTest::mouseClick(hoja, Qt::LeftButton);
    EXPECT_NE(w.ajustes().seleccion.contains("discos|7day|1"), antes);
    EXPECT_EQ(w.texto_contador(), antes ? "56 wallpapers selected" : "58 wallpapers selected");

    QTest::mouseClick(w.widget_celda("blq:discos"), Qt::LeftButton);
    QTest::mouseClick(w.widget_celda("blq:discos"), Qt::LeftButton);
    for (const char* p : {"7day", "overall"})
        EXPECT_FALSE(w.ajustes().seleccion.contains(std::string("discos|") + p + "|32"));

    // Select all, none.
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == t("en", "marcar_todo")) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(w.ajustes().seleccion.size(), 81u);
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == t("en", "desmarcar_todo")) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(w.texto_contador(), "0 wallpapers selected");

    // The status bar's link.
    for (auto* l : w.findChildren<Enlace*>())
        if (l->text() == "Powered by AudioScrobbler") QTest::mouseClick(l, Qt::LeftButton);
    EXPECT_EQ(abiertas, (std::vector<std::string>{"https://www.last.fm"}));
}

TEST_F(Ventana, WithSpotifyGreyCellsIgnoreClicksAndTheNoticeLinksToLastfm) {
    config(R"({"idioma": "en", "servicio": "spotify",
               "incluidos": ["discos|overall|1", "bandas|overall|4", "bandas|7day|4"]})");
    App w(servicios());
    EXPECT_EQ(w.ajustes().seleccion, (Seleccion{"bandas|overall|4"}));
    CeldaWidget* gris = w.widget_celda("bandas|7day|4");
    EXPECT_EQ(gris->color(), QColor(GRIS));
    QTest::mouseClick(gris, Qt::LeftButton);
    QTest::mouseClick(w.widget_celda("blq:discos"), Qt::LeftButton);
    EXPECT_EQ(w.ajustes().seleccion.size(), 1u);
    QTest::mouseClick(w.widget_celda("blq:bandas"), Qt::LeftButton);
    EXPECT_EQ(w.ajustes().seleccion.size(), 15u);
    // No preview menu on a grey cell; the first available item on others.
    EXPECT_FALSE(w.previa_de_celda("blq:discos"));
    EXPECT_EQ(w.previa_de_celda("blq:bandas"), "bandas|1month|1");
    for (auto* l : w.findChildren<Enlace*>())
        if (l->text() == "Last.fm") QTest::mouseClick(l, Qt::LeftButton);
    EXPECT_EQ(abiertas, (std::vector<std::string>{"https://www.last.fm/join"}));
    // The account menu names the Spotify account.
    QMenu* cuenta = w.menuBar()->actions().at(0)->menu();
    EXPECT_EQ(cuenta->actions().at(0)->text(), t("en", "cuenta_spotify") + " Spotify");
}

TEST_F(Ventana, LanguageChangeSavesEverySettingAndRebuildsInThatLanguage) {
    config(R"({"zeta": [1, 2], "idioma": "en", "usuario": "ana", "periodo": "7day",
               "donaciones": {"Ko-fi": "https://ko-fi.com/x", "PayPal": "TU_USUARIO",
                              "BTC": "bc1q"}})");
    App w(servicios());
    QMenuBar* barra = w.menuBar();
    ASSERT_EQ(barra->actions().size(), 4);
    EXPECT_EQ(barra->actions().at(0)->menu()->actions().at(0)->text(),
              t("en", "usuario_actual") + " ana");
    QMenu* apoyo = barra->actions().at(3)->menu();
    ASSERT_EQ(apoyo->actions().size(), 2);
    EXPECT_TRUE(apoyo->actions().at(0)->text().endsWith(t("en", "nota_kofi")));
    apoyo->actions().at(1)->trigger();  // a wallet address: copied and shown
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_NE(cajas[0].texto.find("bc1q"), std::string::npos);

    QMenu* lenguas = barra->actions().at(2)->menu();
    ASSERT_EQ(lenguas->actions().size(), 21);
    QAction* japones = nullptr;
    for (QAction* a : lenguas->actions()) {
        if (a->data().toString() == "en") {
            EXPECT_TRUE(a->isChecked());
        }
        if (a->data().toString() == "ja") japones = a;
    }
    ASSERT_NE(japones, nullptr);
    w.editor().fijar({0.1, 0.1, 0.5, 0.5});
    japones->trigger();

    EXPECT_EQ(w.idioma(), "ja");
    EXPECT_EQ(w.texto_estado(), t("ja", "ayuda_area"));
    // Each menu opens with Alt and its first letter.
    EXPECT_EQ(w.menuBar()->actions().at(0)->text(), "&" + t("ja", "menu_cuenta"));
    const Config guardado = Config::parse(prueba::leer(rutas::CONFIG()));
    EXPECT_EQ(guardado["idioma"], "ja");
    EXPECT_EQ(guardado.begin().key(), "zeta");
    EXPECT_FALSE(guardado.contains("periodo"));
    EXPECT_EQ(guardado["area"], Config::parse("[0.1, 0.1, 0.5, 0.5]"));
    EXPECT_EQ(guardado["incluidos"].size(), 57u);
    EXPECT_EQ(guardado["interrumpir_en"], "todos");
    // The built-in key the loader put in is not written: a later build's key would lose to it.
    EXPECT_FALSE(guardado.contains("api_key"));
    EXPECT_EQ(para_escribir(w.cfg()), guardado);
}

// Qt's own buttons speak the window's language (Debian's Qt translations), also after a change.
TEST_F(Ventana, QtsOwnButtonsSpeakTheWindowsLanguage) {
    config(R"({"idioma": "de", "usuario": "ana"})");
    App w(servicios());
    const auto cancelar = [] {
        QDialogButtonBox botones(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        return botones.button(QDialogButtonBox::Cancel)->text();
    };
    EXPECT_EQ(cancelar(), "Abbrechen");
    w._cambiar_idioma("es");
    EXPECT_EQ(cancelar(), "Cancelar");
    w._cambiar_idioma("en");
    EXPECT_EQ(cancelar(), "Cancel");
}

// The window is as large as its contents after every rebuild (no dead strip after a language
// change), a long status text is shortened instead of widening it, nothing can resize it, and the
// widest language fits a 1024 x 768 screen.
TEST_F(Ventana, TheWindowFitsItsContentsAndAStatusNeverWidensIt) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    App w(servicios());
    w.show();
    const QSize en = w.size();
    EXPECT_EQ(w.minimumSize(), en);
    EXPECT_EQ(w.maximumSize(), en);
    const QString largo = "Aplicado: " + QString(300, QChar('x')) + ".jpg";
    w._estado(largo);
    EXPECT_EQ(w.size(), en);
    EXPECT_EQ(w.sizeHint(), en);
    EXPECT_EQ(w.texto_estado(), largo);
    for (const auto& l : idiomas::IDIOMAS) {
        const std::string codigo(l.codigo);
        SCOPED_TRACE(codigo);
        w._cambiar_idioma(codigo);
        EXPECT_EQ(w.size(), w.sizeHint());
        EXPECT_EQ(w.maximumSize(), w.size());
        EXPECT_GT(w.width(), 600);  // the whole window, not only its menu bar
        // The widest language measures 1008 px here: it fits a 1024 px screen, without the
        // margin wanted yet.
        EXPECT_LE(w.width(), 1024);
        EXPECT_LE(w.height(), 768 - 60);
    }
    w._cambiar_idioma("en");
    EXPECT_EQ(w.size(), en);
}

// The grid, the swatches and the canvas work from the keyboard, and say what they are.
TEST_F(Ventana, KeyboardAndTooltips) {
    config(R"({"idioma": "en", "usuario": "ana", "incluidos": ["tema|7day|1"]})");
    App w(servicios());
    CeldaWidget* celda = w.widget_celda("bandas|7day|1");
    ASSERT_NE(celda, nullptr);
    EXPECT_TRUE(celda->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(celda->toolTip(), t("en", "ayuda_celda"));
    QTest::keyClick(celda, Qt::Key_Space);
    EXPECT_TRUE(w.ajustes().seleccion.count("bandas|7day|1"));
    QTest::keyClick(celda, Qt::Key_Space);
    EXPECT_FALSE(w.ajustes().seleccion.count("bandas|7day|1"));

    QFrame* rojo = nullptr;
    for (auto* f : w.findChildren<QFrame*>())
        if (f->toolTip() == t("en", "color_rojo") && (f->focusPolicy() & Qt::TabFocus)) rojo = f;
    ASSERT_NE(rojo, nullptr);
    QTest::keyClick(rojo, Qt::Key_Space);
    EXPECT_EQ(w.ajustes().color, "rojo");

    ASSERT_TRUE(w.lienzo()->focusPolicy() & Qt::TabFocus);
    const Area antes = w.editor().area();
    QTest::keyClick(w.lienzo(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(w.lienzo(), Qt::Key_Up);
    EXPECT_NEAR(w.editor().area()[0], antes[0] - 10.0 / ANCHO_PREVIA, 1e-9);
    EXPECT_NEAR(w.editor().area()[1], antes[1] - 1.0 / ALTO_PREVIA, 1e-9);
    EXPECT_NEAR(w.editor().area()[2] - w.editor().area()[0], antes[2] - antes[0], 1e-9);

    // With Spotify a grey cell says why.
    config(R"({"idioma": "en", "servicio": "spotify"})");
    App con_spotify(servicios());
    EXPECT_EQ(con_spotify.widget_celda("discos|7day|1")->toolTip(), t("en", "gris_spotify"));
}

TEST_F(Ventana, QuittingWithUnappliedChangesAsks) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    App w(servicios());
    w.show();
    w._todo(false);
    si = false;
    w._salir();
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_EQ(cajas[0].texto, idiomas::t("en", "salir_sin_aplicar"));
    EXPECT_TRUE(w.isVisible());  // No: the program goes on
    si = true;
    w._salir();
    EXPECT_EQ(cajas.size(), 2u);
    EXPECT_FALSE(w.isVisible());

    // Nothing changed since the last save: no question.
    App otra(servicios());
    otra.show();
    otra._todo(true);
    otra._cambiar_idioma("de");  // saves
    otra._salir();
    EXPECT_EQ(cajas.size(), 2u);
}

TEST_F(Ventana, ResetSavesNothingAndAFailedSaveKeepsTheOldFile) {
    config(
        R"({"idioma": "en", "fuentes": "editorial", "color": "rojo", "area": [0.1, 0.1, 0.3, 0.3]})");
    const std::string antes = prueba::leer(rutas::CONFIG());
    {
        App w(servicios());
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == t("en", "restablecer")) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(w.ajustes().fuentes, "segoe");
        EXPECT_EQ(w.ajustes().color, "violeta");
        EXPECT_EQ(w.editor().area(), AREA_DE_FABRICA);
        w.close();
    }
    EXPECT_EQ(prueba::leer(rutas::CONFIG()), antes);

    // A folder put in the file's place after the window read it makes the save fail: what is
    // there stays as it is, the window keeps its settings and says so.
    App w(servicios());
    fs::remove(rutas::CONFIG());
    fs::create_directories(rutas::CONFIG() / "x");
    w._cambiar_idioma("de");
    EXPECT_TRUE(fs::is_directory(rutas::CONFIG() / "x"));
    EXPECT_TRUE(w.texto_estado().startsWith(t("de", "no_pude").split('\n').first()))
        << w.texto_estado().toStdString();
    EXPECT_EQ(w.cfg()["idioma"], "en");
}

TEST_F(Ventana, MonitorControlsAndStartWithWindows) {
    config(R"({"idioma": "en", "interrumpir_en": 1})");
    {
        monitores = 3;
        App w(servicios());
        auto* lista = w.findChild<QComboBox*>();
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->count(), 4);
        EXPECT_EQ(lista->currentIndex(), 2);
        lista->setCurrentIndex(3);
        EXPECT_EQ(w._config_actual()["interrumpir_en"], "2");
        // A language change keeps the choice: it is read from the choice, not found by its text.
        w._cambiar_idioma("ja");
        EXPECT_EQ(Config::parse(prueba::leer(rutas::CONFIG()))["interrumpir_en"], "2");
        auto* nueva = w.centralWidget()->findChild<QComboBox*>();
        ASSERT_NE(nueva, nullptr);
        EXPECT_EQ(nueva->currentIndex(), 3);
        w._cambiar_idioma("en");
    }
    {
        monitores = 1;  // the stored index becomes "todos"
        App w(servicios());
        EXPECT_EQ(w._config_actual()["interrumpir_en"], "todos");
        // Start with Windows: failure sets the box back and says so.
        arranque_bien = false;
        QCheckBox* arranque = nullptr;
        for (auto* c : w.findChildren<QCheckBox*>())
            if (c->text() == t("en", textos_de_arranque().casilla)) arranque = c;
        ASSERT_NE(arranque, nullptr);
        arranque->click();
        EXPECT_FALSE(arranque->isChecked());
        ASSERT_EQ(cajas.size(), 1u);
        EXPECT_EQ(cajas[0].texto, idiomas::t("en", "error_arranque"));
        arranque_bien = true;
        arranque->click();
        EXPECT_TRUE(arranque->isChecked());
        EXPECT_EQ(w.texto_estado(), t("en", textos_de_arranque().si));
        // Away from Windows the entry is the session's autostart, and the box says so.
        if (QSysInfo::productType() != "windows") {
            EXPECT_EQ(arranque->text(), "Start at log-in");
        }
    }
}

// Turning the engine off removes the start-up entry with it: the box must not stay ticked.
TEST_F(Ventana, TurningOffShowsTheStartUpEntryAsItIsOnDisk) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    arranca = true;
    Servicios s = servicios();
    s.vida.activo = [] { return true; };
    s.vida.reparar = [] { return false; };
    s.vida.desinstalar = [this](const Config&) { arranca = false; };
    App w(s);
    QCheckBox* arranque = nullptr;
    for (auto* c : w.findChildren<QCheckBox*>())
        if (c->text() == t("en", textos_de_arranque().casilla)) arranque = c;
    ASSERT_NE(arranque, nullptr);
    EXPECT_TRUE(arranque->isChecked());
    w._apagar_desde_menu();
    EXPECT_FALSE(arranque->isChecked());
    EXPECT_EQ(w.texto_estado(), t("en", "apagada"));
}

// Whether the engine is on is asked once at start, off the window's thread (the system's tools
// may take long), and not again at each rebuild.
TEST_F(Ventana, TheEngineStateIsAskedOffTheWindowsThreadAndNotAtEachRebuild) {
    config(R"({"idioma": "en", "usuario": "ana"})");
    int preguntas = 0;
    Servicios s = servicios();
    s.vida.activo = [&] {
        ++preguntas;
        return true;
    };
    s.vida.reparar = [] { return false; };
    App w(s);
    w._cambiar_idioma("de");
    w._cambiar_idioma("en");
    EXPECT_EQ(preguntas, 0);
    correr_hilos();
    EXPECT_EQ(preguntas, 1);
    w._bombear();
    bool hay = false;
    for (auto* b : w.findChildren<QPushButton*>()) hay |= b->text() == t("en", "aplicar");
    EXPECT_TRUE(hay);
    w._cambiar_idioma("fr");
    EXPECT_EQ(preguntas, 1);
}

TEST_F(Ventana, PreviewJobsComeBackThroughTheQueue) {
    config(R"({"idioma": "en", "incluidos": ["bandas|overall|4"], "color": "azul"})");
    const fs::path fondo = fondo_falso();
    generar = [&](const std::string&, const Avisar& avisar) {
        avisar(3, 15, "");
        return std::optional<fs::path>(fondo);
    };
    App w(servicios());
    correr_hilos();  // the sample search, which finds nothing
    w._bombear();

    QPushButton* previa = nullptr;
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == t("en", "crear_previa")) previa = b;
    ASSERT_NE(previa, nullptr);
    QTest::mouseClick(previa, Qt::LeftButton);
    EXPECT_TRUE(w.ocupado());
    EXPECT_FALSE(previa->isEnabled());
    EXPECT_EQ(w.texto_estado(), t("en", "procesando"));
    w._vista_previa("tema|7day|1");  // a second job while busy is dropped
    ASSERT_EQ(hilos.size(), 1u);
    correr_hilos();
    EXPECT_EQ(claves_generadas, (std::vector<std::string>{"bandas|overall|4"}));
    EXPECT_EQ(cfg_generar["color"], "azul");
    EXPECT_TRUE(w.ocupado());  // nothing reaches the window before the queue is polled
    w._bombear();
    EXPECT_FALSE(w.ocupado());
    EXPECT_TRUE(previa->isEnabled());
    EXPECT_EQ(w.texto_estado(), "fondo.jpg");
    ASSERT_TRUE(w.lienzo()->tiene_imagen());
    EXPECT_EQ(w.lienzo()->imagen_actual().size(), QSize(392, 245));

    // No data; a failure with a secret in it; an empty selection.
    generar = [](const std::string&, const Avisar&) { return std::optional<fs::path>(); };
    w._vista_previa("tema|7day|1");
    correr_hilos();
    w._bombear();
    generar = [](const std::string&, const Avisar&) -> std::optional<fs::path> {
        throw std::runtime_error("GET ?api_key=0123456789abcdef fallo");
    };
    w._vista_previa("tema|7day|1");
    correr_hilos();
    w._bombear();
    EXPECT_FALSE(w.ocupado());
    w._todo(false);
    w._vista_previa();
    EXPECT_TRUE(hilos.empty());
    ASSERT_EQ(cajas.size(), 3u);
    EXPECT_EQ(cajas[0].texto, idiomas::t("en", "sin_datos"));
    EXPECT_EQ(cajas[1].tipo, Caja::error);
    EXPECT_EQ(cajas[1].texto.find("0123456789abcdef"), std::string::npos) << cajas[1].texto;
    EXPECT_EQ(cajas[2].texto, idiomas::t("en", "marca_uno"));
}

TEST_F(Ventana, ProgressTextsArriveInOrderWhileTheJobRuns) {
    config(R"({"idioma": "en"})");
    App* ventana = nullptr;
    std::vector<QString> vistos;
    generar = [&](const std::string&, const Avisar& avisar) {
        avisar(1, 2, "Can");
        ventana->_bombear();  // the window polls while the job still runs
        vistos.push_back(ventana->texto_estado());
        avisar(2, 2, "Faust");
        return std::optional<fs::path>();
    };
    App w(servicios());
    ventana = &w;
    hilos.clear();
    w._vista_previa("bandas|overall|4");
    correr_hilos();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], QString::fromStdString(idiomas::t("en", "leyendo_generos", 1, 2, "Can")));
}

TEST_F(Ventana, SamplesAreWrittenWithTheTopAlbumAndTheAreaDragsOnTheCanvas) {
    // Without a Last.fm user there is no top album to ask for: nothing is asked.
    config(R"({"idioma": "en"})");
    {
        App sin_usuario(servicios());
        correr_hilos();
        EXPECT_EQ(top_pedidos, 0);
    }
    config(R"({"idioma": "en", "usuario": "ana"})");
    top = std::make_pair("Portishead", "Dummy");
    App w(servicios());
    std::vector<QImage> antes;
    for (auto* l : w.findChildren<QLabel*>())
        if (!l->pixmap().isNull() && l->pixmap().width() == ANCHO_MUESTRA)
            antes.push_back(l->pixmap().toImage());
    ASSERT_EQ(antes.size(), 3u);
    correr_hilos();
    w._bombear();
    std::vector<QImage> despues;
    for (auto* l : w.findChildren<QLabel*>())
        if (!l->pixmap().isNull() && l->pixmap().width() == ANCHO_MUESTRA)
            despues.push_back(l->pixmap().toImage());
    ASSERT_EQ(despues.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(antes[i], despues[i]) << i;
    EXPECT_NE(despues[0], despues[1]);

    // Drag the bottom-right handle up and to the left on the canvas.
    Lienzo* lienzo = w.lienzo();
    const auto a = w.editor().area();
    const QPoint se(static_cast<int>(a[2] * ANCHO_PREVIA), static_cast<int>(a[3] * ALTO_PREVIA));
    QTest::mousePress(lienzo, Qt::LeftButton, {}, se);
    QMouseEvent mover(QEvent::MouseMove, QPointF(se.x(), 150),
                      lienzo->mapToGlobal(QPointF(se.x(), 150)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(lienzo, &mover);
    QTest::mouseRelease(lienzo, Qt::LeftButton, {}, QPoint(se.x(), 150));
    EXPECT_NEAR(w.editor().area()[3], 150.0 / ALTO_PREVIA, 1e-9);
    EXPECT_LT(w.editor().area()[2], a[2]);
    EXPECT_FALSE(w.editor().agarre());
    EXPECT_NEAR(w._config_actual()["area"][3].get<double>(), 0.6122, 1e-12);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", FONDALIA_PLATAFORMA_QT);
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
