// The configuration window's speed: from process start to the first painted window with the
// factory selection (57 items), and the rebuild after a language change. Run under an X server
// (bench/ventana.sh starts one). The sample search and the wallpaper-on-now preview arrive
// afterwards and are not waited for.
//   ventana_bench <nanoseconds since the epoch when the process was started> [rebuilds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "foundation/idiomas.hpp"
#include "foundation/rutas.hpp"
#include "window/app.hpp"

namespace {

long long ahora_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Processor time so far, this process and its finished children (the monitor count's tool), ms.
double cpu_ms() {
    double total = 0;
    for (int quien : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage r{};
        getrusage(quien, &r);
        total += (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
                 (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

// Catches the first paint of the window and notes the time once that paint is done.
class PrimeraPintura : public QObject {
  public:
    long long fin_ns = 0;
    double cpu = 0;
    bool vista = false;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!vista && e->type() == QEvent::Paint) {
            vista = true;
            QTimer::singleShot(0, [this] {
                fin_ns = ahora_ns();
                cpu = cpu_ms();
                QApplication::quit();
            });
        }
        return false;
    }
};

// The language menu, which names each language in its own script.
QMenu* menu_de_idiomas(app::App& ventana) {
    for (QAction* a : ventana.menuBar()->actions())
        if (QMenu* m = a->menu())
            for (QAction* b : m->actions())
                if (b->data().toString() == QStringLiteral("ja")) return m;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const long long inicio_ns = argc > 1 ? std::atoll(argv[1]) : ahora_ns();
    const int veces = argc > 2 ? std::atoi(argv[2]) : 10;
    namespace fs = std::filesystem;
    const fs::path raiz =
        fs::temp_directory_path() / ("ventana_bench_" + std::to_string(::getpid()));
    rutas::fijar(rutas::en_carpeta(raiz / "datos", raiz / "fotos"));
    { std::ofstream(rutas::CONFIG()) << R"({"idioma": "en", "usuario": "ana"})"; }

    QApplication aplicacion(argc, argv);
    PrimeraPintura primera;
    aplicacion.installEventFilter(&primera);
    app::Servicios servicios = app::servicios_del_sistema();
    servicios.top_disco = {};  // no listening service is asked
    app::App ventana(servicios);
    ventana.show();
    QApplication::exec();
    aplicacion.removeEventFilter(&primera);
    std::printf("inicio hasta la primera pintura (%zu elementos): %.1f ms (%.1f ms de CPU)\n",
                ventana.ajustes().seleccion.size(), (primera.fin_ns - inicio_ns) / 1e6,
                primera.cpu);

    // A language is chosen from its menu, so the menu is laid out and drawn before any change:
    // its first drawing opens the faces of the scripts the languages' names are written in.
    if (QMenu* menu = menu_de_idiomas(ventana)) {
        const auto t0 = std::chrono::steady_clock::now();
        menu->grab();
        std::printf("primer dibujo del menu de idiomas: %.1f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
    }

    // The first change to each language can still open faces of its script (Japanese and Chinese
    // ones are large) that the menu's names did not need; later changes find them open. Both are
    // reported.
    const char* lenguas[] = {"ja", "ru", "de", "zh", "en"};
    std::vector<double> primeras, despues;
    for (int i = 0; i < std::max(veces, 5); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ventana._cambiar_idioma(lenguas[i % 5]);
        QApplication::processEvents();  // layout and paint of the new widgets
        (i < 5 ? primeras : despues)
            .push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
    }
    std::printf("primer cambio a cada idioma (ja ru de zh en):");
    for (double m : primeras) std::printf(" %.1f", m);
    std::printf(" ms\n");
    if (!despues.empty()) {
        std::sort(despues.begin(), despues.end());
        std::printf("cambios siguientes (%zu): mediana %.1f ms, maxima %.1f ms\n", despues.size(),
                    despues[despues.size() / 2], despues.back());
    }
    std::error_code ec;
    fs::remove_all(raiz, ec);
    return 0;
}
