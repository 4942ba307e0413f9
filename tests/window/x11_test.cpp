// The window on a real X server (Xvfb, Qt's xcb platform): it is shown fresh, with Spotify as
// the source, in Japanese and in Russian, and after dragging the content area; each time the
// screen is captured and the capture checked where the window must show something known. The
// sign-ins run through the window's own dialogs on that server: Last.fm against the sample world
// (an unknown user, then a known one), Spotify against a fake authorization server with the
// browser played by a stand-in `xdg-open`. With FONDALIA_CAPTURAS set, the captures are also
// written there as PNG files, for a look by eye.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "desktop/proteccion.hpp"
#include "engine/configuracion.hpp"
#include "foundation/idiomas.hpp"
#include "foundation/rutas.hpp"
#include "mundo/mundo_falso.hpp"
#include "net/servicios.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"
#include "window/app.hpp"
#include "window/widgets.hpp"

namespace {

using namespace app;
namespace fs = std::filesystem;

prueba::PantallaVirtual* pantalla = nullptr;

// Every request Qt sent has reached the server once a reply to a later one is back.
void sincronizar() {
    QApplication::processEvents();
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class VentanaX11 : public prueba::ConDatos {
  protected:
    void SetUp() override {
        if (!pantalla || !pantalla->activa()) GTEST_SKIP() << "Xvfb no esta disponible";
        ConDatos::SetUp();
        idiomas::usar_carpeta(fs::path(FONDALIA_RESOURCES) / "idiomas");
    }

    Servicios servicios() {
        Servicios s;
        s.monitores = [] { return 2; };
        s.arranca_con_windows = [] { return std::optional<bool>(false); };
        s.arrancar_con_windows = [](bool) { return true; };
        s.abrir_web = [](const std::string&) {};
        s.generar = [](const Config&, const std::string&, const Avisar&) {
            return std::optional<fs::path>();
        };
        s.top_disco = [](const Config&) {
            return std::optional(
                std::make_pair(std::string("Cocteau Twins"), std::string("Heaven or Las Vegas")));
        };
        // The sample search runs at once; its result waits in the queue.
        s.lanzar = [](std::function<void()> f) { f(); };
        s.caja = [](Caja, const std::string&, const std::string&) { return true; };
        return s;
    }

    // Shows the window at the screen's corner and captures the screen once it is painted.
    prueba::Captura mostrar_y_capturar(App& w, const std::string& nombre) {
        w.move(0, 0);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w._bombear();  // the samples
        w.repaint();
        sincronizar();
        std::optional<fs::path> png;
        if (const char* carpeta = std::getenv("FONDALIA_CAPTURAS"))
            png = fs::path(carpeta) / (nombre + ".png");
        auto captura = pantalla->capturar(png);
        EXPECT_TRUE(captura.has_value());
        return captura.value_or(prueba::Captura{});
    }

    // The capture's colour at a point of a widget.
    static std::uint32_t en(const prueba::Captura& c, QWidget* w, QPointF p) {
        const QPoint g = w->mapToGlobal(p.toPoint());
        return c.color(g.x(), g.y());
    }
};

TEST_F(VentanaX11, TheWindowAsShownInEachCase) {
    const struct {
        const char* nombre;
        const char* config;
        std::string titulo;  // the block header's text of the artist collage
    } casos[] = {
        {"fresca", R"({"idioma": "en", "usuario": "ana"})", "Artist collage"},
        {"spotify", R"({"idioma": "en", "servicio": "spotify", "spotify_nombre": "Ana"})",
         "Artist collage"},
        {"japones", R"({"idioma": "ja", "usuario": "ana"})", idiomas::t("ja", "bandas")},
        {"ruso", R"({"idioma": "ru", "usuario": "ana"})", idiomas::t("ru", "bandas")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        prueba::escribir(rutas::CONFIG(), caso.config);
        App w(servicios());
        const auto captura = mostrar_y_capturar(w, caso.nombre);
        ASSERT_GT(captura.ancho, 0);
        EXPECT_EQ(w.widget_celda("blq:bandas")->texto().toStdString(), caso.titulo);
        // The preview canvas: its background, and a handle of the content area.
        Lienzo* l = w.lienzo();
        EXPECT_EQ(en(captura, l, {3, 3}), 0x1b1b1eu);
        const auto& a = w.editor().area();
        EXPECT_EQ(en(captura, l, {a[0] * ANCHO_PREVIA, a[1] * ALTO_PREVIA}), 0xf0f0f4u);
        // A leaf cell's check image: white inside when empty and available, light grey when the
        // source cannot give it.
        CeldaWidget* semana = w.widget_celda("bandas|7day|4");
        const QPoint centro(semana->width() / 2, semana->height() / 2);
        EXPECT_EQ(en(captura, semana, centro),
                  std::string(caso.nombre) == "spotify" ? 0xf0f0f0u : 0xffffffu);
    }
}

TEST_F(VentanaX11, DraggingTheAreaMovesItsOutlineOnTheScreen) {
    prueba::escribir(rutas::CONFIG(), R"({"idioma": "en", "usuario": "ana"})");
    App w(servicios());
    mostrar_y_capturar(w, "antes_de_arrastrar");
    Lienzo* l = w.lienzo();
    const auto a = w.editor().area();
    const QPoint centro(static_cast<int>((a[0] + a[2]) / 2 * ANCHO_PREVIA),
                        static_cast<int>((a[1] + a[3]) / 2 * ALTO_PREVIA));
    const QPoint destino = centro - QPoint(60, 10);
    QTest::mousePress(l, Qt::LeftButton, {}, centro);
    QMouseEvent mover(QEvent::MouseMove, QPointF(destino), l->mapToGlobal(QPointF(destino)),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(l, &mover);
    QTest::mouseRelease(l, Qt::LeftButton, {}, destino);
    const auto captura = mostrar_y_capturar(w, "arrastrada");
    const auto b = w.editor().area();
    EXPECT_NEAR(b[0], a[0] - 60.0 / ANCHO_PREVIA, 1e-9);
    EXPECT_NEAR(b[1], a[1] - 10.0 / ALTO_PREVIA, 1e-9);
    EXPECT_NEAR(b[2] - b[0], a[2] - a[0], 1e-9);
    // The handle is drawn where the area now starts, and no longer where it was.
    EXPECT_EQ(en(captura, l, {b[0] * ANCHO_PREVIA, b[1] * ALTO_PREVIA}), 0xf0f0f4u);
    EXPECT_EQ(en(captura, l, {a[2] * ANCHO_PREVIA, a[3] * ALTO_PREVIA}), 0x1b1b1eu);
}

// Where a capture is written: the captures folder when set, else nowhere.
std::optional<fs::path> png_de(const std::string& nombre) {
    if (const char* carpeta = std::getenv("FONDALIA_CAPTURAS"))
        return fs::path(carpeta) / (nombre + ".png");
    return std::nullopt;
}

// Pixels of a capture inside a screen rectangle that differ from its first pixel: ink.
int tinta_en(const prueba::Captura& c, QRect r) {
    r = r.intersected(QRect(0, 0, c.ancho, c.alto));
    if (r.isEmpty()) return 0;
    const std::uint32_t fondo = c.color(r.left(), r.top());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += c.color(x, y) != fondo;
    return n;
}

// Pixels of a widget's own rendering that differ from its corner: its text and frames.
int tinta_de(QWidget* w) {
    const QImage img = w->grab().toImage();
    if (img.isNull()) return 0;
    const QRgb fondo = img.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != fondo;
    return n;
}

// Answers the modal dialogs the window opens, in order, each once it is mapped on the screen: a
// step gets the dialog and a capture of the screen with it. A dialog with no step left is turned
// down and counted as a failure, so that a surprise never leaves the test waiting.
class Guion {
  public:
    using Paso = std::function<void(QWidget*, const prueba::Captura&)>;
    explicit Guion(std::vector<std::pair<std::string, Paso>> pasos)
        : pasos_(pasos.begin(), pasos.end()) {
        reloj_.setInterval(50);
        QObject::connect(&reloj_, &QTimer::timeout, [this] { mirar(); });
        reloj_.start();
    }
    std::size_t pendientes() const { return pasos_.size(); }

  private:
    void mirar() {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d == atendido_.data() || !d->isVisible() || !d->windowHandle() ||
            !d->windowHandle()->isExposed())
            return;
        atendido_ = d;
        if (pasos_.empty()) {
            ADD_FAILURE() << "dialogo inesperado: " << d->windowTitle().toStdString();
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            return;
        }
        auto [nombre, paso] = std::move(pasos_.front());
        pasos_.pop_front();
        d->repaint();
        sincronizar();
        paso(d, pantalla->capturar(png_de(nombre)).value_or(prueba::Captura{}));
    }
    std::deque<std::pair<std::string, Paso>> pasos_;
    QTimer reloj_;
    QPointer<QWidget> atendido_;
};

// Types into the dialog's line edit as a user would and presses Return.
void escribir_y_aceptar(QWidget* dialogo, const QString& texto) {
    auto* campo = dialogo->findChild<QLineEdit*>();
    ASSERT_NE(campo, nullptr);
    campo->selectAll();
    QTest::keyClicks(campo, texto);
    QTest::keyClick(campo, Qt::Key_Return);
}

class CuentasX11 : public VentanaX11 {
  protected:
    static void SetUpTestSuite() { mundo = new mundo::MundoFalso(FONDALIA_MUNDO); }
    static void TearDownTestSuite() {
        delete mundo;
        mundo = nullptr;
    }
    void SetUp() override {
        VentanaX11::SetUp();
        if (IsSkipped()) return;
        mundo->olvidar();
        prueba::escribir(datos() / "servicios.json", mundo->servicios_json());
        servicios::recargar();
    }
    void TearDown() override { ::setenv("PATH", camino.c_str(), 1); }

    // The window's own dialogs and message boxes, and the product's Spotify sign-in.
    Servicios con_dialogos() {
        Servicios s = servicios();
        const Servicios sistema = servicios_del_sistema();
        s.caja = sistema.caja;
        s.pedir_texto = sistema.pedir_texto;
        s.spotify = sistema.spotify;
        return s;
    }
    QAction* accion(App& w, const QString& texto) {
        for (auto* a : w.menuBar()->findChildren<QAction*>())
            if (a->text() == texto) return a;
        return nullptr;
    }
    // The status line's label (the one showing the window's status text).
    QLabel* etiqueta_estado(App& w) {
        for (auto* l : w.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == w.texto_estado()) return l;
        return nullptr;
    }
    static QRect en_pantalla(QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }
    static QString t(const char* clave) { return QString::fromStdString(idiomas::t("es", clave)); }

    static mundo::MundoFalso* mundo;
    const std::string camino = std::getenv("PATH");
};
mundo::MundoFalso* CuentasX11::mundo = nullptr;

TEST_F(CuentasX11, LastfmContraElMundoDeMuestraUsuarioDesconocidoYConocido) {
    // A key of the user's own: with the build's placeholder the key would be asked first.
    prueba::escribir(rutas::CONFIG(), R"({"idioma": "es", "usuario": "muestra",
                                          "api_key": "a3f0c2d4e5b6978812345678abcdef01"})");
    prueba::escribir(rutas::de_datos("tops_lastfm.json"), "{}");
    App w(con_dialogos());
    mostrar_y_capturar(w, "lastfm_antes");
    ASSERT_NE(accion(w, t("servicio_lastfm")), nullptr);

    // An unknown user: the question, then the error box naming the user; nothing changes.
    const QString desconocido =
        QString::fromStdString(idiomas::t("es", "usuario_no_existe", "nadie_por_aqui"));
    {
        Guion guion({
            {"lastfm_pregunta",
             [&](QWidget* d, const prueba::Captura& c) {
                 auto* pregunta = qobject_cast<QInputDialog*>(d);
                 ASSERT_NE(pregunta, nullptr);
                 EXPECT_EQ(pregunta->labelText(), t("pedir_usuario"));
                 EXPECT_GT(tinta_de(d), 100);
                 EXPECT_GT(c.ancho, 0);
                 escribir_y_aceptar(d, "nadie_por_aqui");
             }},
            {"lastfm_desconocido",
             [&](QWidget* d, const prueba::Captura& c) {
                 auto* caja = qobject_cast<QMessageBox*>(d);
                 ASSERT_NE(caja, nullptr);
                 EXPECT_EQ(caja->text(), desconocido);
                 EXPECT_GT(tinta_de(d), 100);
                 EXPECT_GT(c.ancho, 0);
                 QTest::keyClick(caja, Qt::Key_Return);
             }},
        });
        accion(w, t("servicio_lastfm"))->trigger();
        EXPECT_EQ(guion.pendientes(), 0u);
    }
    EXPECT_EQ(now_playing::cargar_config()["usuario"], "muestra");
    EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));

    // A known user (blanks around it are trimmed): no box, the status line says so.
    Guion conocido({{"lastfm_conocido", [&](QWidget* d, const prueba::Captura&) {
                         escribir_y_aceptar(d, " muestra ");
                     }}});
    accion(w, t("servicio_lastfm"))->trigger();
    EXPECT_EQ(conocido.pendientes(), 0u);
    EXPECT_EQ(now_playing::cargar_config()["servicio"], "lastfm");
    EXPECT_FALSE(fs::exists(rutas::de_datos("tops_lastfm.json")));
    const QString cambiado =
        QString::fromStdString(idiomas::t("es", "usuario_cambiado", "muestra"));
    EXPECT_EQ(w.texto_estado(), cambiado);
    // The window was rebuilt for the new account: its status line, once shown, says so.
    QLabel* estado = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (estado = etiqueta_estado(w)) != nullptr; }, 60000));
    const auto despues = mostrar_y_capturar(w, "lastfm_cambiado");
    EXPECT_GT(tinta_en(despues, en_pantalla(estado)), 50);
    EXPECT_EQ(mundo->cuantos("lastfm", {{"method", "user.getinfo"}}), 2u);
}

TEST_F(CuentasX11, SpotifyContraElServidorDeAutorizacionFalso) {
    prueba::escribir(rutas::CONFIG(), R"({"idioma": "es", "usuario": "muestra"})");
    const fs::path bin = tmp.ruta() / "bin";
    // The browser: notes the address and comes back to the sign-in's loopback address.
    prueba::escribir(bin / "xdg-open", R"(#!/bin/sh
echo "$1" >> ")" + (tmp.ruta() / "navegador.txt").string() +
                                           R"("
estado=$(echo "$1" | sed -n 's/.*[?&]state=\([^&]*\).*/\1/p')
curl -s --retry 100 --retry-connrefused --retry-delay 0 --max-time 60 \
  "http://127.0.0.1:8888/callback?code=AQDcodigo&state=$estado" >/dev/null &
exit 0
)");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + camino).c_str(), 1);
    prueba::ServicioFalso falso;
    falso.apuntar_servicios({"spotify_cuentas", "spotify_api"});
    App w(con_dialogos());
    mostrar_y_capturar(w, "spotify_antes");
    QLabel* estado = etiqueta_estado(w);
    ASSERT_NE(estado, nullptr);
    const QRect zona_estado = en_pantalla(estado);

    // While the window waits for the token, its status line is on the screen.
    QString estado_al_esperar;
    prueba::Captura al_esperar;
    falso.en(
        "/api/token",
        [&](const prueba::Peticion&) {
            estado_al_esperar = w.texto_estado();
            al_esperar =
                pantalla->capturar(png_de("spotify_esperando")).value_or(prueba::Captura{});
            return prueba::Contestacion{200,
                                        prueba::fixture("spotify/token_authorization_code.json")};
        },
        {}, "POST");
    falso.fixture("/v1/me", "spotify/me.json");
    Guion guion({{"spotify_client_id", [&](QWidget* d, const prueba::Captura& c) {
                      auto* pregunta = qobject_cast<QInputDialog*>(d);
                      ASSERT_NE(pregunta, nullptr);
                      EXPECT_EQ(pregunta->labelText(), t("pedir_client_id"));
                      EXPECT_GT(tinta_de(d), 100);
                      EXPECT_GT(c.ancho, 0);
                      escribir_y_aceptar(d, "mi-client-id");
                  }}});
    accion(w, t("servicio_spotify"))->trigger();
    w._bombear();  // the sign-in's answer, waiting in the queue
    EXPECT_EQ(guion.pendientes(), 0u);
    EXPECT_EQ(estado_al_esperar, t("spotify_esperando"));
    EXPECT_EQ(w.texto_estado(), t("spotify_ok"));
    const auto conectado = mostrar_y_capturar(w, "spotify_conectado");
    // The waiting text was drawn: the status line's pixels then differ from the final ones.
    ASSERT_GT(al_esperar.ancho, 0);
    EXPECT_GT(tinta_en(al_esperar, zona_estado), 50);
    int distintos = 0;
    for (int y = zona_estado.top(); y <= zona_estado.bottom(); ++y)
        for (int x = zona_estado.left(); x <= zona_estado.right(); ++x)
            distintos += al_esperar.color(x, y) != conectado.color(x, y);
    EXPECT_GT(distintos, 50);

    const Config guardado = now_playing::cargar_config();
    EXPECT_EQ(guardado["servicio"], "spotify");
    EXPECT_EQ(guardado["spotify_nombre"], "JM Wizzler");
    const std::string token =
        Config::parse(prueba::fixture("spotify/token_authorization_code.json"))["refresh_token"];
    EXPECT_EQ(proteccion::desproteger(guardado["spotify_refresh"]), token);
    EXPECT_NE(prueba::leer(tmp.ruta() / "navegador.txt").find("client_id=mi-client-id"),
              std::string::npos);
    EXPECT_NE(accion(w, t("cuenta_spotify") + " JM Wizzler"), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<prueba::PantallaVirtual> xvfb;
    // Listing the tests needs no server.
    if (!::testing::GTEST_FLAG(list_tests) && prueba::PantallaVirtual::hay_xvfb()) {
        xvfb = std::make_unique<prueba::PantallaVirtual>("1280x1024x24");
        pantalla = xvfb.get();
    }
    if (!pantalla || !pantalla->activa()) return RUN_ALL_TESTS();  // every test skips
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication aplicacion(argc, argv);
    return RUN_ALL_TESTS();
}
