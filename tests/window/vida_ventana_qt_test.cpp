// The window's life through its widgets on Qt's offscreen platform, with the real engine life and
// sign-ins: Apply on an inactive engine installs it (systemctl is a recording stand-in on PATH)
// and the button then reads `aplicar`; turning off asks, offers the clean-up and removes it; the
// Last.fm sign-in against the sample world (known and unknown user); the Spotify sign-in against a
// fake authorization server, the browser played by a stand-in `xdg-open`.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include "desktop/proteccion.hpp"
#include "engine/configuracion.hpp"
#include "foundation/claves.hpp"
#include "foundation/idiomas.hpp"
#include "net/servicios.hpp"
#include "support/con_mundo.hpp"
#include "support/servicio_falso.hpp"
#include "support/temporal.hpp"
#include "window/app.hpp"

namespace {

using namespace app;
namespace fs = std::filesystem;

QString t(const char* clave) {
    return QString::fromStdString(idiomas::t("es", clave));
}

// Runs `hacer` on the first modal dialog or box that opens, from inside its own event loop.
void al_abrirse(std::function<void(QWidget*)> hacer) {
    auto* reloj = new QTimer;
    reloj->setInterval(10);
    QObject::connect(reloj, &QTimer::timeout, [reloj, hacer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        reloj->stop();
        reloj->deleteLater();
        hacer(modal);
    });
    reloj->start();
}

class VidaVentana : public prueba::ConMundo {
  protected:
    void SetUp() override {
        ConMundo::SetUp();
        const fs::path raiz = tmp.ruta();
        // A private session: systemd units, menu entries and the lock land in the test's folder.
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path p = raiz / "sesion" / v;
            fs::create_directories(p);
            fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
            ::setenv(v, p.c_str(), 1);
        }
        // Recording stand-ins: systemctl keeps the timer's enabled state in a file; xdg-open
        // plays the browser that comes back to the sign-in's loopback address.
        prueba::escribir(raiz / "bin" / "systemctl", R"(#!/bin/sh
echo "$*" >> ")" + (raiz / "systemctl.txt").string() + R"("
estado=")" + (raiz / "timer_activo").string() + R"("
case "$*" in
  *"enable --now"*) touch "$estado" ;;
  *"disable --now"*) rm -f "$estado" ;;
  *is-enabled*|*is-active*) [ -e "$estado" ] || exit 1 ;;
esac
exit 0
)");
        prueba::escribir(raiz / "bin" / "xdg-open", R"(#!/bin/sh
echo "$1" >> ")" + (raiz / "navegador.txt").string() + R"("
estado=$(echo "$1" | sed -n 's/.*[?&]state=\([^&]*\).*/\1/p')
( sleep 0.2; curl -s "http://127.0.0.1:8888/callback?code=AQDcodigo&state=$estado" >/dev/null ) &
exit 0
)");
        for (const char* b : {"systemctl", "xdg-open"})
            fs::permissions(raiz / "bin" / b, fs::perms::owner_all);
        ::setenv("PATH", ((raiz / "bin").string() + ":" + camino).c_str(), 1);
        // No desktop to set: the wallpaper goes to a program that only notes it.
        prueba::escribir(datos() / "poner_fondo",
                         "#!/bin/sh\n[ \"$1\" = \"--monitores\" ] && exit 1\nexit 0\n");
        fs::permissions(datos() / "poner_fondo", fs::perms::owner_all);
        mundo->olvidar();
        prueba::escribir(datos() / "servicios.json", mundo->servicios_json());
        servicios::recargar();
    }
    void TearDown() override { ::setenv("PATH", camino.c_str(), 1); }

    Servicios servicios() {
        Servicios s = servicios_del_sistema();
        s.monitores = [] { return 1; };
        s.arranca_con_windows = [] { return std::optional<bool>(false); };
        s.lanzar = [this](std::function<void()> f) { hilos.push_back(std::move(f)); };
        s.caja = [this](Caja, const std::string&, const std::string& x) {
            cajas.push_back(x);
            const bool si = !respuestas.empty() && respuestas.front();
            if (!respuestas.empty()) respuestas.pop_front();
            return si;
        };
        s.abrir_web = [this](const std::string& d) { abiertas.push_back(d); };
        s.pedir_texto = [this](const std::string&, const std::string&,
                               const std::string&) -> std::optional<std::string> {
            if (textos.empty()) return std::nullopt;
            auto r = textos.front();
            textos.pop_front();
            return r;
        };
        return s;
    }
    // Runs the jobs started so far, then empties the result queue as the 80 ms poll would.
    void terminar_trabajos(App& w) {
        auto pendientes = std::move(hilos);
        hilos.clear();
        for (auto& h : pendientes) h();
        w._bombear();
    }
    QPushButton* boton(App& w, const QString& texto) {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }
    QAction* accion(App& w, const QString& texto) {
        for (auto* a : w.menuBar()->findChildren<QAction*>())
            if (a->text() == texto) return a;
        return nullptr;
    }
    std::string systemctl() const { return prueba::leer(tmp.ruta() / "systemctl.txt"); }

    const std::string camino = std::getenv("PATH");
    std::vector<std::function<void()>> hilos;
    std::vector<std::string> cajas;
    std::deque<bool> respuestas;
    std::deque<std::optional<std::string>> textos;
    std::vector<std::string> abiertas;
};

TEST_F(VidaVentana, AplicarEnciendeElMotorYApagarLoQuita) {
    prueba::escribir(
        rutas::CONFIG(),
        R"({"usuario": "muestra", "modo": "rotacion", "incluidos": ["discos|overall|4"]})");
    prueba::escribir(rutas::AHORA() / "viejo.jpg", std::string(2'500'000, 'x'));
    App w(servicios());
    ASSERT_NE(boton(w, t("activar")), nullptr);
    ASSERT_NE(accion(w, t("apagar_app")), nullptr);
    EXPECT_FALSE(accion(w, t("apagar_app"))->isEnabled());

    QTest::mouseClick(boton(w, t("activar")), Qt::LeftButton);
    // Control is back at once: deleting, saving (after a pass in flight) and the install wait
    // for the worker thread, the buttons are off.
    EXPECT_TRUE(w.ocupado());
    EXPECT_EQ(systemctl().find("enable"), std::string::npos) << systemctl();
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "viejo.jpg"));
    terminar_trabajos(w);
    EXPECT_FALSE(fs::exists(rutas::AHORA() / "viejo.jpg"));
    EXPECT_EQ(now_playing::cargar_config()["incluidos"], Config::parse(R"(["discos|overall|4"])"));
    EXPECT_EQ(w.cfg()["incluidos"], Config::parse(R"(["discos|overall|4"])"));

    EXPECT_NE(systemctl().find("--user enable --now fondalia.timer"), std::string::npos)
        << systemctl();
    EXPECT_FALSE(w.ocupado());
    EXPECT_NE(boton(w, t("aplicar")), nullptr);
    EXPECT_TRUE(accion(w, t("apagar_app"))->isEnabled());
    EXPECT_TRUE(w.texto_estado().startsWith("Aplicado. Fondo actual: "))
        << w.texto_estado().toStdString();
    EXPECT_TRUE(cajas.empty()) << cajas.front();

    // Turning off: yes to the question, no to deleting the 2.5 MB of wallpapers (it says 2 MB).
    prueba::escribir(rutas::AHORA() / "otro.jpg", std::string(2'500'000, 'x'));
    for (const auto& e : fs::directory_iterator(rutas::RESUMEN())) fs::remove(e.path());
    respuestas = {true, false};
    accion(w, t("apagar_app"))->trigger();
    ASSERT_EQ(cajas.size(), 2u);
    EXPECT_EQ(cajas[0], idiomas::t("es", "confirmar_apagar"));
    EXPECT_EQ(cajas[1], idiomas::t("es", "borrar_imagenes", 2));
    EXPECT_NE(systemctl().find("--user disable --now fondalia.timer"), std::string::npos);
    EXPECT_NE(boton(w, t("activar")), nullptr);
    EXPECT_FALSE(accion(w, t("apagar_app"))->isEnabled());
    EXPECT_EQ(w.texto_estado(), t("apagada"));
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "otro.jpg"));
}

TEST_F(VidaVentana, EntrarConLastfmContraElMundoDeMuestra) {
    prueba::escribir(rutas::CONFIG(), R"({"usuario": "muestra", "incluidos": ["tema|7day|1"],
                                          "api_key": "a3f0c2d4e5b6978812345678abcdef01"})");
    prueba::escribir(rutas::de_datos("tops_lastfm.json"), "{}");
    App w(servicios());
    textos = {std::string("nadie_por_aqui")};
    accion(w, t("servicio_lastfm"))->trigger();
    ASSERT_EQ(cajas.size(), 1u);
    EXPECT_EQ(cajas[0], idiomas::t("es", "usuario_no_existe", "nadie_por_aqui"));
    EXPECT_EQ(now_playing::cargar_config()["usuario"], "muestra");
    EXPECT_TRUE(fs::exists(rutas::de_datos("tops_lastfm.json")));

    textos = {std::string(" muestra ")};
    accion(w, t("servicio_lastfm"))->trigger();
    EXPECT_EQ(cajas.size(), 1u);
    EXPECT_EQ(now_playing::cargar_config()["usuario"], "muestra");
    EXPECT_EQ(now_playing::cargar_config()["servicio"], "lastfm");
    EXPECT_FALSE(fs::exists(rutas::de_datos("tops_lastfm.json")));
    EXPECT_EQ(w.texto_estado().toStdString(), idiomas::t("es", "usuario_cambiado", "muestra"));
    EXPECT_EQ(mundo->cuantos("lastfm", {{"method", "user.getinfo"}}), 2u);
}

// A build without a key of its own carries the placeholder, which Last.fm refuses: first use asks
// for the user's key in its own dialog before the name, and only that key reaches config.json.
TEST_F(VidaVentana, PrimerUsoConLaClaveDeEjemploPideLaClavePropia) {
    if (claves::lastfm_usable(claves::LASTFM)) GTEST_SKIP() << "this build carries a real key";
    App w(servicios());
    textos = {std::string("muestra")};
    bool ok_con_31 = true, ok_con_la_de_ejemplo = true, ok_con_la_buena = false;
    QWidget* duenio = nullptr;
    al_abrirse([&](QWidget* dialogo) {
        duenio = dialogo->parentWidget();
        auto* campo = dialogo->findChild<QLineEdit*>("clave");
        auto* enlace = dialogo->findChild<QLabel*>("crear_clave");
        auto* ok = dialogo->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        campo->setText(QString(31, 'a'));
        ok_con_31 = ok->isEnabled();
        campo->setText(claves::LASTFM_DE_EJEMPLO);
        ok_con_la_de_ejemplo = ok->isEnabled();
        emit enlace->linkActivated(QString::fromUtf8(claves::LASTFM_PEDIR_CLAVE));
        campo->setText(" A3F0C2D4E5B6978812345678ABCDEF01 ");
        ok_con_la_buena = ok->isEnabled();
        ok->click();
    });
    w._primer_uso();
    EXPECT_EQ(duenio, &w);
    EXPECT_FALSE(ok_con_31);
    EXPECT_FALSE(ok_con_la_de_ejemplo);
    EXPECT_TRUE(ok_con_la_buena);
    EXPECT_EQ(abiertas, (std::vector<std::string>{claves::LASTFM_PEDIR_CLAVE}));
    ASSERT_EQ(cajas.size(), 1u);  // the welcome box only
    EXPECT_EQ(cajas[0], idiomas::t("es", "bienvenida"));
    EXPECT_EQ(mundo->pedidos().back().param("api_key"), "a3f0c2d4e5b6978812345678abcdef01");
    const Config guardado = Config::parse(prueba::leer(rutas::CONFIG()));
    EXPECT_EQ(guardado["usuario"], "muestra");
    EXPECT_EQ(guardado["api_key"], "a3f0c2d4e5b6978812345678abcdef01");
}

// Boxes belong to the configuration window even when another window is active (the hidden leader
// at first use, a menu): they stay above it and take the typing.
TEST_F(VidaVentana, LasCajasSonDeLaVentana) {
    Servicios s = servicios();
    s.caja = servicios_del_sistema().caja;
    App w(s);
    w.show();
    QWidget otra;
    otra.show();
    QApplication::setActiveWindow(&otra);
    QWidget* duenio = nullptr;
    al_abrirse([&](QWidget* caja) {
        duenio = caja->parentWidget();
        caja->close();
    });
    s.caja(Caja::informacion, "Fondalia", "hola");
    EXPECT_EQ(duenio, &w);
}

TEST_F(VidaVentana, EntrarConSpotifyGuardaElTokenProtegido) {
    prueba::escribir(rutas::CONFIG(),
                     R"({"usuario": "muestra", "incluidos": ["bandas|overall|4"]})");
    prueba::ServicioFalso falso;
    falso.apuntar_servicios({"spotify_cuentas", "spotify_api"});
    servicios::recargar();
    App w(servicios());
    QString estado_al_esperar;
    falso.en(
        "/api/token",
        [&](const prueba::Peticion&) {
            // The window's thread waits in the sign-in: the status shown meanwhile.
            estado_al_esperar = w.texto_estado();
            return prueba::Contestacion{200,
                                        prueba::fixture("spotify/token_authorization_code.json")};
        },
        {}, "POST");
    falso.fixture("/v1/me", "spotify/me.json");
    textos = {std::string("mi-client-id")};
    accion(w, t("servicio_spotify"))->trigger();
    // The window's thread is free: the wait runs as a job of its own, with its box shown.
    auto* espera = w.findChild<QDialog*>("espera_spotify");
    ASSERT_NE(espera, nullptr);
    EXPECT_TRUE(espera->isVisible());
    EXPECT_EQ(w.texto_estado(), t("spotify_esperando"));
    terminar_trabajos(w);
    EXPECT_FALSE(espera->isVisible());
    EXPECT_TRUE(cajas.empty()) << cajas.front();
    EXPECT_EQ(estado_al_esperar, t("spotify_esperando"));
    EXPECT_EQ(w.texto_estado(), t("spotify_ok"));
    const Config guardado = now_playing::cargar_config();
    EXPECT_EQ(guardado["servicio"], "spotify");
    EXPECT_EQ(guardado["spotify_client_id"], "mi-client-id");
    EXPECT_EQ(guardado["spotify_nombre"], "JM Wizzler");
    const std::string token =
        Config::parse(prueba::fixture("spotify/token_authorization_code.json"))["refresh_token"];
    const std::string refresco = guardado["spotify_refresh"];
    EXPECT_EQ(refresco.find(token.substr(0, 12)), std::string::npos);
    EXPECT_EQ(proteccion::desproteger(refresco), token);
    EXPECT_NE(prueba::leer(tmp.ruta() / "navegador.txt").find("client_id=mi-client-id"),
              std::string::npos);
    // The rebuilt account menu names the Spotify account.
    EXPECT_NE(accion(w, t("cuenta_spotify") + " JM Wizzler"), nullptr);
}

// The wait for the browser leaves the window live: Cancel ends it at once and nothing changes;
// when no browser can be started the address is shown with a Copy button.
TEST_F(VidaVentana, SpotifySeEsperaSinBloquearSeCancelaYMuestraLaDireccion) {
    prueba::escribir(rutas::CONFIG(),
                     R"({"usuario": "muestra", "incluidos": ["bandas|overall|4"]})");
    const std::string antes = prueba::leer(rutas::CONFIG());
    // No xdg-open on the path: the browser cannot be started.
    const fs::path vacio = tmp.ruta() / "vacio";
    fs::create_directories(vacio);
    ::setenv("PATH", vacio.c_str(), 1);
    // Real threads, joined when the test ends (the sign-in's wait ends once cancelled; the icon
    // files may still be being drawn): none may outlive the test's folder and locations.
    std::vector<std::jthread> hilos_reales;
    Servicios s = servicios();
    s.lanzar = [&hilos_reales](std::function<void()> f) {
        hilos_reales.emplace_back(std::move(f));
    };
    App w(s);
    textos = {std::string("mi-client-id")};
    accion(w, t("servicio_spotify"))->trigger();
    QPointer<QDialog> espera = w.findChild<QDialog*>("espera_spotify");
    ASSERT_NE(espera, nullptr);
    QPointer<QLineEdit> direccion = espera->findChild<QLineEdit*>("direccion");
    ASSERT_NE(direccion, nullptr);
    // The dialog goes away if the sign-in fails (its loopback port taken): a failure, not a crash.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !direccion || direccion->isVisible(); }, 5000));
    ASSERT_FALSE(direccion.isNull())
        << "the waiting dialog closed: " << w.texto_estado().toStdString();
    EXPECT_NE(direccion->text().indexOf("client_id=mi-client-id"), -1)
        << direccion->text().toStdString();
    QTest::mouseClick(espera->findChild<QPushButton*>("copiar"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), direccion->text());

    QTest::mouseClick(espera->findChild<QPushButton*>("cancelar"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w.findChild<QDialog*>("espera_spotify") == nullptr ||
                   !w.findChild<QDialog*>("espera_spotify")->isVisible();
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.texto_estado() == t("spotify_cancelado"); }, 5000))
        << w.texto_estado().toStdString();
    QTest::qWait(400);  // the thread's answer, if late, changes nothing either
    EXPECT_TRUE(cajas.empty()) << cajas.front();
    EXPECT_EQ(prueba::leer(rutas::CONFIG()), antes);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
