// Apply, change now, the engine-state refresh and turning off, against a recording engine life:
// what is deleted, saved, installed or run, and in what order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/now_playing.hpp"
#include "foundation/archivos.hpp"
#include "foundation/idiomas.hpp"
#include "support/temporal.hpp"
#include "window/limpieza.hpp"
#include "window/vida_motor.hpp"

namespace {

namespace fs = std::filesystem;
using prueba::escribir;

// An engine life that notes every call, and the files that existed at each step.
struct MotorFalso {
    // The one log that orders everything. Tests add their own entries to it, such as "guardar", so
    // a single comparison checks the save against the engine calls around it.
    std::vector<std::string> pasos;
    bool activo = false;
    bool reparada = false;
    bool falla_instalar = false;
    bool falla_desinstalar = false;
    bool falla_pregunta = false;
    // Empty unless a test sets it, so by default a job reports that no wallpaper path is known.
    std::optional<fs::path> ultima;

    // Each callback captures this, so the MotorFalso must outlive the returned life and stay at
    // the same address. Assigning a new MotorFalso{} to the fixture's member resets the flags and
    // the log in place, which keeps that rule.
    app::VidaDelMotor vida() {
        app::VidaDelMotor v;
        v.activo = [this] {
            // Noted before the possible throw, so a question that fails still shows in the log.
            pasos.push_back("activo?");
            if (falla_pregunta) throw std::runtime_error("systemctl no esta");
            return activo;
        };
        v.reparar = [this] {
            pasos.push_back("reparar");
            return reparada;
        };
        v.instalar = [this](const Config& c) {
            pasos.push_back("instalar " + c.value("usuario", ""));
            // Throws before activo changes, so a failed installation leaves the engine off.
            if (falla_instalar) throw std::runtime_error("No pude crear la tarea programada.");
            activo = true;
        };
        v.desinstalar = [this](const Config&) {
            pasos.push_back("desinstalar");
            if (falla_desinstalar)
                throw std::runtime_error(
                    "fallo en https://x/?api_key=0123456789abcdef0123456789abcdef");
            activo = false;
        };
        v.pasada = [this](const Config& c) { pasos.push_back("pasada " + c.value("usuario", "")); };
        // Leaves no entry in pasos, so the expected lists do not mention this call.
        v.ultima_ruta = [this] { return ultima; };
        v.borrar_estado = [this] {
            // The entry depends on whether the file was there. A test that expects plain "borrar
            // estado" therefore also proves that nothing had removed the state file earlier.
            pasos.push_back(fs::exists(rutas::ESTADO()) ? "borrar estado"
                                                        : "borrar estado (no hay)");
            fs::remove(rutas::ESTADO());
        };
        v.esperar_pasada = [this] {
            pasos.push_back("esperar pasada");
            // A shared_ptr built from nullptr with a deleter still runs that deleter when its last
            // owner goes. "soltar" thus marks the moment the job lets go of the wait, also when it
            // does so because of an exception.
            return std::shared_ptr<void>(nullptr, [this](void*) { pasos.push_back("soltar"); });
        };
        return v;
    }
};

class VidaMotor : public prueba::ConDatos {
  protected:
    // Leaves one wallpaper of 1000 bytes and one of 2000 in two different folders, plus a state
    // file. The upper-case .JPG makes the tests depend on extensions being matched without regard
    // to case.
    void SetUp() override {
        ConDatos::SetUp();
        idiomas::usar_carpeta(fs::path(FONDALIA_RESOURCES) / "idiomas");
        escribir(rutas::RESUMEN() / "discos-overall-8.jpg", std::string(1000, 'x'));
        escribir(rutas::AHORA() / "Banda - Disco.JPG", std::string(2000, 'x'));
        escribir(rutas::ESTADO(), "{\"ultima_rotacion\": 5}");
    }
    // Counts every direct entry that is not .txt, not just .jpg files, so a stray file of another
    // type would show up in the number. Both folders must exist, because directory_iterator throws
    // on a missing one.
    size_t fondos() const {
        size_t n = 0;
        for (const auto& c : app::carpetas_de_fondos())
            for (const auto& e : fs::directory_iterator(c)) n += e.path().extension() != ".txt";
        return n;
    }
    Config cfg(std::vector<std::string> incluidos) {
        return Config{{"usuario", "muestra"}, {"incluidos", incluidos}};
    }
    MotorFalso motor;
};

// With an empty list the result holds no job at all, and the empty log shows that not even the
// wait for a running pass was begun.
TEST_F(VidaMotor, AplicarSinNadaMarcadoNoTocaNada) {
    int guardados = 0;
    EXPECT_FALSE(app::aplicar(cfg({}), motor.vida(), [&](const Config&) { ++guardados; }));
    EXPECT_EQ(guardados, 0);
    EXPECT_EQ(fondos(), 2u);
    EXPECT_TRUE(fs::exists(rutas::ESTADO()));
    EXPECT_TRUE(motor.pasos.empty());
}

TEST_F(VidaMotor, AplicarEsperaLaPasadaEnCursoBorraGuardaYEnciendeOPasa) {
    struct Caso {
        bool activo;
        std::vector<std::string> pasos;
    };
    // Both cases share the first five steps and differ in the last: an engine that is off gets
    // installed, one that is on runs a pass. "soltar" comes before either, so the wait is no
    // longer held when they start.
    for (const Caso& caso : {Caso{false,
                                  {"esperar pasada", "guardar", "borrar estado", "soltar",
                                   "activo?", "instalar muestra"}},
                             Caso{true,
                                  {"esperar pasada", "guardar", "borrar estado", "soltar",
                                   "activo?", "pasada muestra"}}}) {
        SCOPED_TRACE(caso.activo ? "encendido" : "apagado");
        // The job of the previous turn deleted the wallpapers and the state file, so they are
        // written again for this one.
        SetUp();
        motor = MotorFalso{};
        motor.activo = caso.activo;
        motor.ultima = rutas::RESUMEN() / "nuevo.jpg";
        std::vector<std::string> al_guardar;
        auto trabajo = app::aplicar(cfg({"discos|overall|8"}), motor.vida(), [&](const Config& c) {
            // Saved after the wallpapers went and before the state file goes.
            al_guardar = {std::to_string(fondos()) + " fondos",
                          fs::exists(rutas::ESTADO()) ? "estado" : "sin estado",
                          c["incluidos"][0].get<std::string>()};
            motor.pasos.push_back("guardar");
        });
        ASSERT_TRUE(trabajo);
        // Nothing happens on the window's thread: the job first waits for a pass in flight.
        EXPECT_TRUE(motor.pasos.empty());
        EXPECT_EQ(fondos(), 2u);
        // The job's result is what ultima_ruta gives, here the path set above. The file itself is
        // never created, so the job does not check that it exists.
        EXPECT_EQ((*trabajo)(), rutas::RESUMEN() / "nuevo.jpg");
        EXPECT_EQ(al_guardar, (std::vector<std::string>{"0 fondos", "estado", "discos|overall|8"}));
        EXPECT_EQ(motor.pasos, caso.pasos);
        EXPECT_FALSE(fs::exists(rutas::ESTADO()));
    }
}

// A pass of another process (holding the pass lock) is still making a wallpaper with the old
// settings: Apply deletes and saves only once it has ended, so its file neither replaces Apply's
// wallpaper nor survives the deletion.
TEST_F(VidaMotor, AplicarEsperaDeVerdadAUnaPasadaDeOtroProceso) {
    // tomado tells the test that the lock is held, and soltar tells the thread to finish. Without
    // the first, the job could start before the lock was taken and have nothing to wait for.
    std::atomic<bool> tomado{false}, soltar{false};
    std::thread pasada([&] {
        // Lives until the end of the lambda, so the late wallpaper is written while the lock is
        // still held.
        const archivos::Exclusivo turno(now_playing::PASADA());
        tomado = true;
        while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The late wallpaper of the old settings, written just before the pass ends.
        escribir(rutas::RESUMEN() / "tarde.jpg", "x");
    });
    while (!tomado) std::this_thread::yield();
    app::VidaDelMotor v = motor.vida();
    // Just the wait is the real one. Installing, asking and running passes stay with the recorder,
    // so the test does not touch the system's scheduled tasks.
    v.esperar_pasada = app::vida_del_motor().esperar_pasada;
    std::atomic<bool> guardado{false};
    auto trabajo = app::aplicar(cfg({"tema|7day|1"}), v, [&](const Config&) { guardado = true; });
    ASSERT_TRUE(trabajo);
    // Runs on its own thread because the call blocks until the lock is free, and this thread is
    // the one that has to free it.
    std::thread aplicar([&] { (*trabajo)(); });
    // Gives a job that did not wait enough time to save and be caught. A slow machine can weaken
    // this check but cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(guardado);
    // Still the two files from SetUp: the job has deleted nothing and the late file is not written
    // yet.
    EXPECT_EQ(fondos(), 2u);
    soltar = true;
    pasada.join();
    aplicar.join();
    EXPECT_TRUE(guardado);
    EXPECT_EQ(fondos(), 0u);  // the late file went with the others
}

TEST_F(VidaMotor, UnaInstalacionFallidaLlegaComoFalloDelTrabajo) {
    motor.falla_instalar = true;
    auto trabajo = app::aplicar(cfg({"tema|7day|1"}), motor.vida(), [](const Config&) {});
    ASSERT_TRUE(trabajo);
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: the engine's
    // text has to arrive unchanged.
    try {
        (*trabajo)();
        FAIL() << "sin error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No pude crear la tarea programada.");
    }
}

TEST_F(VidaMotor, UnGuardadoFallidoDetieneAplicarAntesDelEstado) {
    auto trabajo = app::aplicar(cfg({"tema|7day|1"}), motor.vida(),
                                [](const Config&) { throw std::runtime_error("disco lleno"); });
    ASSERT_TRUE(trabajo);
    EXPECT_THROW((*trabajo)(), std::runtime_error);
    EXPECT_TRUE(fs::exists(rutas::ESTADO()));
    // The wait is released even though saving threw, and the job stops there: no state deletion,
    // no question, no installation.
    EXPECT_EQ(motor.pasos, (std::vector<std::string>{"esperar pasada", "soltar"}));
}

// Unlike Apply, this returns a job directly, takes no save callback, and neither waits through
// esperar_pasada nor asks whether the engine is on. It drops the state, runs one pass with the
// given settings and leaves the existing wallpapers in place.
TEST_F(VidaMotor, CambiarYaPasaConLosAjustesMostradosSinGuardar) {
    motor.activo = true;
    const auto trabajo = app::cambiar_ya(Config{{"usuario", "otra"}}, motor.vida());
    EXPECT_TRUE(motor.pasos.empty());
    EXPECT_EQ(trabajo(), std::nullopt);
    EXPECT_EQ(motor.pasos, (std::vector<std::string>{"borrar estado", "pasada otra"}));
    EXPECT_EQ(fondos(), 2u);
}

// A pass that set nothing (Last.fm down, no data) is not reported as success: Apply says the
// settings were saved but the wallpaper did not change, change now (which saves nothing) says only
// that the wallpaper did not change.
TEST_F(VidaMotor, TrasAplicarPintaElFondoQueExisteODiceQueNoCambio) {
    const fs::path hay = rutas::RESUMEN() / "discos-overall-8.jpg";
    // With a wallpaper to show, the text is the same whether or not settings were saved.
    for (const bool guardo : {true, false}) {
        const auto bien = app::tras_aplicar(hay, "es", guardo);
        EXPECT_EQ(bien.pintar, hay);
        EXPECT_EQ(bien.estado, "Aplicado. Fondo actual: discos-overall-8.jpg");
    }
    // No path and a path whose file does not exist count alike: nothing to paint.
    for (const auto& ruta :
         {std::optional<fs::path>{}, std::optional<fs::path>{rutas::RESUMEN() / "no.jpg"}}) {
        const auto aplicar = app::tras_aplicar(ruta, "es", true);
        EXPECT_FALSE(aplicar.pintar);
        EXPECT_EQ(aplicar.estado, idiomas::t("es", "guardado_sin_fondo"));
        EXPECT_EQ(app::tras_aplicar(ruta, "es", false).estado, idiomas::t("es", "sin_cambio"));
    }
}

TEST_F(VidaMotor, RefrescarElEstadoDelMotor) {
    struct Caso {
        bool activo, falla_pregunta, reparada;
        // Differs from reparada when the repair is never reached: in the last case the engine
        // would report a repair, but the failed question stops before it, so false is expected.
        bool reparada_esperada;
        std::string linea, boton;
        std::vector<std::string> pasos;
    };
    const Caso casos[] = {
        {false, false, false, false, "tarea_inactiva", "activar", {"activo?"}},
        {true, false, false, false, "revisa_cada", "aplicar", {"activo?", "reparar"}},
        {true, false, true, true, "revisa_cada", "aplicar", {"activo?", "reparar"}},
        // A question that fails counts as off and repairs nothing.
        {true, true, true, false, "tarea_inactiva", "activar", {"activo?"}},
    };
    for (const Caso& c : casos) {
        motor = MotorFalso{};
        motor.activo = c.activo;
        motor.falla_pregunta = c.falla_pregunta;
        motor.reparada = c.reparada;
        const auto e = app::refrescar_tarea(motor.vida());
        SCOPED_TRACE(c.linea + (c.reparada ? " reparada" : ""));
        EXPECT_EQ(e.linea, c.linea);
        EXPECT_EQ(e.boton, c.boton);
        // Turning off is offered exactly in the cases where the engine counts as on.
        EXPECT_EQ(e.apagar_habilitado, c.linea == "revisa_cada");
        EXPECT_EQ(e.reparada, c.reparada_esperada);
        EXPECT_EQ(motor.pasos, c.pasos);
    }
}

// Under 1'000'000 bytes nothing is offered, so 999'999 is not rounded up to 1. From there, exact
// halves go to the even number: 1.5 gives 2 and 2.5 also gives 2, while one byte more, 2'500'001,
// gives 3.
TEST(OfertaDeLimpieza, MegasRedondeadosAlPar) {
    const std::pair<std::uintmax_t, std::optional<long long>> casos[] = {
        {0, std::nullopt}, {999'999, std::nullopt}, {1'000'000, 1},
        {1'499'999, 1},    {1'500'000, 2},          {2'500'000, 2},
        {2'500'001, 3},    {3'500'000, 4},          {4'499'999'999'999, 4'500'000}};
    for (const auto& [bytes, megas] : casos) EXPECT_EQ(app::megas_a_ofrecer(bytes), megas) << bytes;
}

TEST_F(VidaMotor, SoloCuentanYSeBorranLosJpgDeLasDosCarpetas) {
    escribir(rutas::RESUMEN() / "b.Jpg", std::string(10, 'x'));
    escribir(rutas::RESUMEN() / "nota.txt", std::string(100, 'x'));
    escribir(rutas::RESUMEN() / "c.jpeg", std::string(100, 'x'));
    escribir(rutas::RESUMEN() / "dentro" / "d.jpg", std::string(100, 'x'));
    escribir(rutas::CURADOS() / "e.jpg", std::string(100, 'x'));
    const auto carpetas = app::carpetas_de_fondos();
    // 1000 and 2000 from SetUp plus 10 from b.Jpg. The .txt, the .jpeg, the file in a subfolder
    // and the one in CURADOS would each add 100 if they were counted.
    EXPECT_EQ(app::bytes_de_fondos(carpetas), 3010u);
    // A folder that does not exist adds nothing and raises no error.
    EXPECT_EQ(app::bytes_de_fondos({rutas::DATOS() / "no_existe"}), 0u);
    EXPECT_EQ(app::borrar_fondos(carpetas), 3);
    EXPECT_TRUE(fs::exists(rutas::RESUMEN() / "nota.txt"));
    EXPECT_TRUE(fs::exists(rutas::RESUMEN() / "c.jpeg"));
    EXPECT_TRUE(fs::exists(rutas::RESUMEN() / "dentro" / "d.jpg"));
    EXPECT_TRUE(fs::exists(rutas::CURADOS() / "e.jpg"));
}

TEST_F(VidaMotor, ApagarOfreceLaLimpiezaSegunElTamano) {
    struct Caso {
        std::uintmax_t bytes;
        bool respuesta;
        std::optional<long long> preguntado;
        bool quedan;
    };
    // The first case would answer yes but is too small to be asked, so its files stay. The second
    // is asked about 2 and refuses, the third is asked about 4 and accepts.
    const Caso casos[] = {{999'999, true, std::nullopt, true},
                          {2'500'000, false, 2, true},
                          {3'500'000, true, 4, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bytes);
        // Clears the files of SetUp and of the previous turn, which would otherwise add to the
        // size under test.
        for (const auto& carpeta : app::carpetas_de_fondos()) fs::remove_all(carpeta);
        // One byte short, because b.jpg in the other folder supplies the last one. The limits are
        // met only if both folders are added together.
        escribir(rutas::RESUMEN() / "a.jpg", std::string(c.bytes - 1, 'x'));
        escribir(rutas::AHORA() / "b.jpg", "x");
        motor = MotorFalso{};
        motor.activo = true;
        std::optional<long long> preguntado;
        EXPECT_EQ(app::apagar(cfg({}), motor.vida(),
                              [&](long long megas) {
                                  preguntado = megas;
                                  return c.respuesta;
                              }),
                  std::nullopt);
        // Turning off uninstalls without first asking whether the engine is on, and does not call
        // borrar_estado.
        EXPECT_EQ(motor.pasos, std::vector<std::string>{"desinstalar"});
        EXPECT_EQ(preguntado, c.preguntado);
        EXPECT_EQ(fs::exists(rutas::RESUMEN() / "a.jpg"), c.quedan);
    }
}

TEST_F(VidaMotor, UnApagadoFallidoDaSuTextoSinClavesYNoPregunta) {
    motor.falla_desinstalar = true;
    bool preguntado = false;
    const auto error = app::apagar(cfg({}), motor.vida(), [&](long long) {
        preguntado = true;
        return true;
    });
    // The failure comes back as text instead of an exception, with the value of api_key masked and
    // the rest of the message kept.
    EXPECT_EQ(error, "fallo en https://x/?api_key=(oculta)");
    EXPECT_FALSE(preguntado);
    EXPECT_EQ(fondos(), 2u);
}

// What goes is the tops file, the state and the RESUMEN wallpaper. Artist tags, artist photos and
// the AHORA wallpaper stay.
TEST_F(VidaMotor, LaLimpiezaDeCuentaBorraLoQueDependeDeLaCuenta) {
    escribir(rutas::de_datos("tops_lastfm.json"), "{}");
    escribir(rutas::de_datos("tags_artista.json"), "{}");
    escribir(rutas::de_datos("fotos_artista.json"), "{}");
    app::limpiar_de_la_cuenta_anterior();
    EXPECT_FALSE(fs::exists(rutas::de_datos("tops_lastfm.json")));
    EXPECT_FALSE(fs::exists(rutas::ESTADO()));
    EXPECT_FALSE(fs::exists(rutas::RESUMEN() / "discos-overall-8.jpg"));
    EXPECT_TRUE(fs::exists(rutas::de_datos("tags_artista.json")));
    EXPECT_TRUE(fs::exists(rutas::de_datos("fotos_artista.json")));
    EXPECT_TRUE(fs::exists(rutas::AHORA() / "Banda - Disco.JPG"));
    // Nothing left to delete is no error.
    EXPECT_NO_THROW(app::limpiar_de_la_cuenta_anterior());
}

}  // namespace
