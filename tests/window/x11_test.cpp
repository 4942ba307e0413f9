// The window on a real X server (Xvfb, Qt's xcb platform): it is shown fresh, with Spotify as
// the source, in Japanese and in Russian, and after dragging the content area; each time the
// screen is captured and the capture checked where the window must show something known. With
// FONDALIA_CAPTURAS set, the captures are also written there as PNG files, for a look by eye.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "foundation/idiomas.hpp"
#include "foundation/rutas.hpp"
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
