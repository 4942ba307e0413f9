// Hostile files, hostile replies and concurrent passes, through the real program (`fondalia
// --una-vez`) against the sample world. A loopback proxy in front of the world forwards every
// request and can misbehave on some (hang, answer a compression bomb, point a cover at a local
// file). The desktop is a stand-in `feh` on PATH that copies every image it
// is handed, so each wallpaper given to the desktop can be checked whole afterwards.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/linux/proceso.hpp"
#include "mundo/mundo_falso.hpp"
#include "rendering/imagen/codecs.hpp"
#include "support/mensajes_del_log.hpp"
#include "support/temporal.hpp"
#include "support/xvfb.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* MUNDO = FONDALIA_MUNDO;
const std::string NORDLYS = "Nordlys - Polar Night - Aurora [segoe es 0.214-0.075-0.977-0.838].jpg";

// What the proxy does with one request: nothing (forward it) or answer it itself.
using Averia = std::function<bool(const httplib::Request&, httplib::Response&)>;

// Forwards to the world, rewriting the world's address in replies to its own so that cover
// downloads come through it too.
class Proxy {
  public:
    explicit Proxy(std::string mundo) : mundo_(std::move(mundo)) {
        servidor_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Averia a;
            {
                std::lock_guard<std::mutex> l(m_);
                a = averia_;
            }
            if (a && a(req, res)) return;
            httplib::Client c(mundo_);
            c.set_url_encode(false);  // the target is already encoded ("+" for a blank)
            auto r = c.Get(req.target.c_str());
            if (!r) {
                res.status = 502;
                return;
            }
            res.status = r->status;
            std::string cuerpo = r->body;
            for (size_t i = 0; (i = cuerpo.find(mundo_, i)) != std::string::npos;)
                cuerpo.replace(i, mundo_.size(), base()), i += base().size();
            res.set_content(cuerpo, r->get_header_value("Content-Type").c_str());
        });
        puerto_ = servidor_.bind_to_any_port("127.0.0.1");
        hilo_ = std::thread([this] { servidor_.listen_after_bind(); });
        while (!servidor_.is_running()) std::this_thread::yield();
    }
    ~Proxy() {
        soltar();
        servidor_.stop();
        hilo_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_); }
    void averiar(Averia a) {
        std::lock_guard<std::mutex> l(m_);
        averia_ = std::move(a);
    }
    // Holds the request until the proxy goes away (a service that never answers).
    void colgar() {
        std::unique_lock<std::mutex> l(colgados_m_);
        colgados_cv_.wait_for(l, std::chrono::seconds(120), [this] { return suelto_; });
    }
    void soltar() {
        std::lock_guard<std::mutex> l(colgados_m_);
        suelto_ = true;
        colgados_cv_.notify_all();
    }

  private:
    std::string mundo_;
    httplib::Server servidor_;
    int puerto_ = 0;
    std::thread hilo_;
    std::mutex m_;
    Averia averia_;
    std::mutex colgados_m_;
    std::condition_variable colgados_cv_;
    bool suelto_ = false;
};

// `n` bytes of blanks, gzip-compressed (about a thousandth of their size).
std::string bomba_gzip(std::size_t n) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string trozo(1 << 20, ' ');
    std::string salida;
    char buf[1 << 16];
    for (std::size_t hecho = 0; hecho < n; hecho += trozo.size()) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(trozo.data()));
        z.avail_in = static_cast<uInt>(trozo.size());
        const int modo = hecho + trozo.size() >= n ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, modo);
            salida.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return salida;
}

bool es_del_cliente(const httplib::Request& req, const char* metodo) {
    return req.get_param_value("method") == metodo;
}

class Hostil : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { mundo = new mundo::MundoFalso(MUNDO); }
    static void TearDownTestSuite() {
        delete mundo;
        mundo = nullptr;
    }

    void SetUp() override {
        // A pass looks for its session's display before it makes anything; feh stays a stand-in.
        if (!prueba::PantallaVirtual::hay_xvfb()) GTEST_SKIP() << "Xvfb no esta instalado";
        pantalla = std::make_unique<prueba::PantallaVirtual>("640x480x24");
        proxy = std::make_unique<Proxy>(mundo->base());
        mundo->sonar(mundo::Tema{"Nordlys", "Polar Night", "Aurora"});
        mundo->caer(false);
        mundo->olvidar();
        servicios();
        config(json::object());
        fs::create_directories(captura());
        fs::create_directories(sustitutos());
        prueba::escribir(sustitutos() / "feh",
                         "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --*) ;; *) cp -- \"$a\" "
                         "\"$CAPTURA/$$-$(date +%s%N).jpg\" || exit 1;; esac; done\n");
        prueba::escribir(
            sustitutos() / "xrandr",
            "#!/bin/sh\necho 'Monitors: 1'\necho ' 0: +*V 2560/677x1600/423+0+0  V'\n");
        for (const char* p : {"feh", "xrandr"})
            fs::permissions(sustitutos() / p, fs::perms::owner_all);
    }

    void servicios(double plazo = 0) {
        json s = json::parse(mundo->servicios_json());
        for (auto& [k, v] : s.items()) {
            std::string d = v.get<std::string>();
            v = proxy->base() + d.substr(mundo->base().size());
        }
        if (plazo > 0) s["plazo_pasada_s"] = plazo;
        prueba::escribir(datos() / "servicios.json", s.dump(2));
    }

    fs::path home() const { return tmp.ruta() / "home"; }
    fs::path datos() const { return tmp.ruta() / "appdata" / "Fondalia"; }
    fs::path fotos() const { return home() / "Pictures" / "Fondalia"; }
    fs::path captura() const { return tmp.ruta() / "captura"; }
    fs::path sustitutos() const { return tmp.ruta() / "sustitutos"; }

    void config(const json& extra) {
        json c = {{"usuario", "muestra"},
                  {"modo", "rotacion_interrumpida"},
                  {"interrumpir_en", "todos"},
                  {"minutos_rotacion", 0},
                  {"incluidos", {"curados"}}};
        c.update(extra);
        prueba::escribir(datos() / "config.json", c.dump(2));
    }

    std::vector<std::string> orden(const std::string& tras = "") const {
        return {"bash",
                "-c",
                "exec env -i HOME=\"$1\" APPDATA=\"$2\" DISPLAY=\"$6\" CAPTURA=\"$3\" PATH=\"$4\" "
                "\"$5\" --una-vez" +
                    tras,
                "fondalia",
                home().string(),
                (tmp.ruta() / "appdata").string(),
                captura().string(),
                sustitutos().string() + ":/usr/bin:/bin",
                std::string(FONDALIA_BIN) + "/fondalia",
                pantalla->display()};
    }

    // One pass of the real program; its exit status (124 when it ran past `segundos`).
    int pasada(int segundos = 120) {
        const proceso::Resultado r = proceso::ejecutar(orden(), segundos);
        salida = r.salida + r.error;
        return r.estado;
    }

    std::vector<std::string> log() const {
        return prueba::mensajes_del_log(datos() / "now_playing.log");
    }
    bool en_el_log(const std::string& trozo) const {
        for (const auto& l : log())
            if (l.find(trozo) != std::string::npos) return true;
        return false;
    }
    json estado() const { return json::parse(prueba::leer(datos() / "estado_now_playing.json")); }

    // Every image handed to the desktop decodes whole at 2560 x 1600; how many there were.
    size_t capturas_enteras() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(captura())) {
            const std::string bytes = prueba::leer(e.path());
            try {
                const imagen::Imagen img = imagen::decodificar(bytes, /*entera=*/true);
                EXPECT_EQ(img.ancho, 2560) << e.path();
                EXPECT_EQ(img.alto, 1600) << e.path();
            } catch (const std::exception& ex) {
                ADD_FAILURE() << e.path() << ": " << ex.what() << " (" << bytes.size() << " bytes)";
            }
            ++n;
        }
        return n;
    }

    // Files under `carpeta` whose names say they were left half-way.
    static std::vector<fs::path> temporales(const fs::path& carpeta) {
        std::vector<fs::path> v;
        for (const auto& e : fs::recursive_directory_iterator(carpeta))
            if (e.path().extension() == ".tmp") v.push_back(e.path());
        return v;
    }

    void curado() {
        fs::create_directories(fotos() / "curados");
        imagen::guardar_jpeg(imagen::nueva(2560, 1600, imagen::Modo::RGB, imagen::rgb(20, 90, 40)),
                             fotos() / "curados" / "verde.jpg");
    }

    static mundo::MundoFalso* mundo;
    prueba::CarpetaTemporal tmp;
    std::unique_ptr<prueba::PantallaVirtual> pantalla;
    std::unique_ptr<Proxy> proxy;
    std::string salida;
};

mundo::MundoFalso* Hostil::mundo = nullptr;

// Files nested 50,000 deep (each a stack overflow before) count as unreadable: the pass makes
// the wallpaper, rewrites the state small, and says once what it could not read.
TEST_F(Hostil, DeeplyNestedFilesAreReadAsUnreadable) {
    const std::string hondo = "{\"a\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    for (const char* f : {"estado_now_playing.json", "resueltos.json", "paises.json",
                          "tags_artista.json", "tops_lastfm.json", "fotos_artista.json"})
        prueba::escribir(datos() / f, hondo);
    ASSERT_EQ(pasada(), 0) << salida;
    EXPECT_TRUE(fs::exists(fotos() / "sonando" / NORDLYS)) << salida;
    EXPECT_EQ(estado()["ultima_clave"], "nordlys|polarnight|aurora");
    EXPECT_LT(fs::file_size(datos() / "estado_now_playing.json"), 4096u);
    EXPECT_TRUE(en_el_log(
        "no pude leer estado_now_playing.json (anidado demasiado hondo), lo tomo como vacio"));
    EXPECT_EQ(capturas_enteras(), 1u);

    // A deep configuration gives the defaults, and says so.
    prueba::escribir(datos() / "config.json", hondo);
    EXPECT_EQ(pasada(), 0) << salida;
    EXPECT_TRUE(
        en_el_log("config.json no se pudo leer (anidado demasiado hondo); uso los valores "
                  "por defecto"));
}

// `fondalia --una-vez | true`: standard output is a closed pipe; the pass still finishes and
// saves its state.
TEST_F(Hostil, AClosedStandardOutputDoesNotStopThePass) {
    const proceso::Resultado r = proceso::ejecutar(orden(" | true; exit ${PIPESTATUS[0]}"), 120);
    EXPECT_EQ(r.estado, 0) << r.salida << r.error;
    EXPECT_EQ(estado()["ultima_clave"], "nordlys|polarnight|aurora");
    EXPECT_EQ(capturas_enteras(), 1u);
}

// Every genre-tag request after the first three hangs. The pass gives up at its deadline (a few
// seconds here), the cloud fails like any other item and is not kept, and the tags that did
// arrive stay cached for the next pass.
TEST_F(Hostil, AHangingServiceEndsThePassAtItsDeadline) {
    mundo->sonar(std::nullopt);
    config({{"incluidos", {"sopa_generos|overall|150"}}});
    servicios(/*plazo=*/4);
    std::atomic<int> tags{0};
    proxy->averiar([&](const httplib::Request& req, httplib::Response&) {
        if (!es_del_cliente(req, "artist.gettoptags") || ++tags <= 3) return false;
        proxy->colgar();
        return false;
    });
    ASSERT_EQ(pasada(/*segundos=*/60), 0) << salida;
    EXPECT_TRUE(en_el_log(
        "no pude armar sopa_generos|overall|150 (se acabo el tiempo de la pasada), sigo con otro."))
        << salida;
    EXPECT_EQ(log().back(), "no consegui ningun fondo para la rotacion");
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
    EXPECT_EQ(capturas_enteras(), 0u);
    json tags_guardados = json::parse(prueba::leer(datos() / "tags_artista.json"));
    EXPECT_EQ(tags_guardados.size(), 3u) << tags_guardados.dump();
}

// Every catalogue hangs while a track plays: the now-playing step gives up at the pass's
// deadline, says so, and leaves the desktop and the state as they were.
TEST_F(Hostil, AHangingCatalogueEndsTheNowPlayingStepAtItsDeadline) {
    servicios(/*plazo=*/3);
    proxy->averiar([&](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/lastfm/", 0) == 0) return false;
        proxy->colgar();
        return false;
    });
    ASSERT_EQ(pasada(/*segundos=*/60), 0) << salida;
    EXPECT_EQ(
        log().back(),
        "    no pude armar el fondo (se acabo el tiempo de la pasada), dejo el fondo como esta")
        << salida;
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
    EXPECT_EQ(capturas_enteras(), 0u);
}

// A 200 MB reply compressed into 200 KB: refused once it passes the ceiling, with a message.
TEST_F(Hostil, ACompressionBombReplyFailsWithAClearMessage) {
    const std::string bomba = bomba_gzip(200u << 20);
    proxy->averiar([&](const httplib::Request& req, httplib::Response& res) {
        if (!es_del_cliente(req, "user.getrecenttracks")) return false;
        // A type the test server would not compress again on its own.
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomba, "application/octet-stream");
        return true;
    });
    ASSERT_EQ(pasada(), 0) << salida;
    EXPECT_TRUE(en_el_log("Last.fm no respondio (la respuesta pasa de 8 MB")) << salida;
    EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
}

// A catalogue answer whose cover address is file:///...: nothing outside the web is read, so the
// local file never reaches the cover cache.
TEST_F(Hostil, ACoverAddressOutsideTheWebIsNeverFetched) {
    const fs::path secreto = tmp.ruta() / "secreto.jpg";
    std::string jpeg = imagen::codificar_jpeg(
        imagen::nueva(600, 600, imagen::Modo::RGB, imagen::rgb(1, 2, 3)), 90);
    prueba::escribir(secreto, jpeg);
    proxy->averiar([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/itunes/", 0) != 0) return false;
        httplib::Client c(mundo->base());
        c.set_url_encode(false);
        auto r = c.Get(req.target.c_str());
        std::string cuerpo = std::regex_replace(
            r->body, std::regex(R"re("artworkUrl(60|100)":"[^"]*")re"),
            "\"artworkUrl$1\":\"file://" + secreto.string() + "?100x100bb.jpg\"");
        res.set_content(cuerpo, "application/json");
        return true;
    });
    pasada();
    for (const auto& e : fs::recursive_directory_iterator(datos()))
        if (e.is_regular_file()) {
            EXPECT_NE(prueba::leer(e.path()), jpeg) << e.path();
        }
    EXPECT_EQ(capturas_enteras(), 0u);
}

// Cover downloads answered with a damaged image: a header announcing a 60000 x 60000 picture (a
// decompression bomb) and a JPEG cut in half. The pass ends as on any failed cover download (its
// error logged, status 1, no signal), keeps nothing in the cover cache, hands nothing to the
// desktop and leaves the state as it was; once covers arrive whole again, the next pass makes the
// wallpaper. The same damaged bytes left in the cache by an older version count as
// missing: the next pass fetches the cover again instead of drawing it half grey.
TEST_F(Hostil, ADamagedCoverIsNeverKeptAndNeverBreaksTheAlbum) {
    struct Caso {
        const char* nombre;
        std::function<std::string(std::string)> danar;
    };
    const Caso casos[] = {
        {"bomba",
         [](std::string jpeg) {
             // The frame header (SOF0: marker, length, precision, height, width).
             const std::size_t sof = jpeg.find("\xFF\xC0");
             if (sof == std::string::npos) return std::string();
             for (std::size_t i = sof + 5; i < sof + 9; ++i)
                 jpeg[i] = (i - sof) % 2 ? '\xEA' : '\x60';
             return jpeg;
         }},
        {"cortada", [](std::string jpeg) { return jpeg.substr(0, jpeg.size() / 2); }},
    };
    const fs::path cache = datos() / "cache";
    auto tapas_en_cache = [&] {
        std::vector<fs::path> v;
        if (fs::exists(cache))
            for (const auto& e : fs::directory_iterator(cache)) v.push_back(e.path());
        return v;
    };
    auto de_nuevo = [&] {
        for (const fs::path& p : {fotos(), captura(), datos() / "estado_now_playing.json"})
            fs::remove_all(p);
        fs::create_directories(captura());
        mundo->olvidar();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        de_nuevo();
        fs::remove_all(cache);
        std::atomic<int> danadas{0};
        proxy->averiar([&](const httplib::Request& req, httplib::Response& res) {
            if (req.path.rfind("/img/", 0) != 0) return false;
            httplib::Client w(mundo->base());
            auto r = w.Get(req.path.c_str());
            if (!r || r->status != 200) return false;
            res.set_content(c.danar(r->body), "image/jpeg");
            ++danadas;
            return true;
        });
        ASSERT_EQ(pasada(), 1) << salida;
        EXPECT_GE(danadas.load(), 1) << salida;
        EXPECT_TRUE(en_el_log("la tapa bajada no es una imagen entera")) << salida;
        EXPECT_EQ(tapas_en_cache(), std::vector<fs::path>{});
        EXPECT_FALSE(fs::exists(fotos() / "sonando" / NORDLYS));
        EXPECT_FALSE(fs::exists(datos() / "estado_now_playing.json"));
        EXPECT_EQ(capturas_enteras(), 0u);

        // Whole covers again: the next pass makes the wallpaper and keeps the cover.
        proxy->averiar(nullptr);
        ASSERT_EQ(pasada(), 0) << salida;
        EXPECT_TRUE(fs::exists(fotos() / "sonando" / NORDLYS)) << salida;
        EXPECT_EQ(estado()["ultima_clave"], "nordlys|polarnight|aurora");
        EXPECT_EQ(capturas_enteras(), 1u);
        const std::vector<fs::path> tapas = tapas_en_cache();
        ASSERT_EQ(tapas.size(), 1u);
        const std::string entera = prueba::leer(tapas[0]);
        EXPECT_NO_THROW(imagen::decodificar(entera, /*entera=*/true));

        // The damaged form of that cover sitting in the cache: fetched again, kept whole.
        const std::string danada = c.danar(entera);
        ASSERT_GT(danada.size(), 8000u);  // past the size a cached cover is trusted from
        prueba::escribir(tapas[0], danada);
        de_nuevo();
        ASSERT_EQ(pasada(), 0) << salida;
        EXPECT_EQ(mundo->cuantos("img"), 1u) << salida;
        EXPECT_EQ(prueba::leer(tapas[0]), entera);
        EXPECT_EQ(capturas_enteras(), 1u);
        EXPECT_EQ(estado()["ultima_clave"], "nordlys|polarnight|aurora");
    }
}

// Links planted in place of the state, the log and a summary wallpaper: each is replaced by a
// file of ours, and what they pointed at is left as it was.
TEST_F(Hostil, LinksInPlaceOfOurFilesAreReplacedNotFollowed) {
    mundo->sonar(std::nullopt);
    config({{"incluidos", {"tema|overall|1"}}});
    ASSERT_EQ(pasada(), 0) << salida;  // learns the summary's file name
    const fs::path resumen = fs::path(estado()["ultima_ruta"].get<std::string>());
    ASSERT_TRUE(fs::exists(resumen)) << salida;
    fs::remove_all(captura());
    fs::create_directories(captura());

    std::string grande;
    while (grande.size() <= 1024 * 1024) grande += "de otro programa\n";
    const fs::path ajenos[] = {tmp.ruta() / "ajeno_estado", tmp.ruta() / "ajeno_log",
                               tmp.ruta() / "ajeno_fondo"};
    const fs::path nuestros[] = {datos() / "estado_now_playing.json", datos() / "now_playing.log",
                                 resumen};
    for (int i = 0; i < 3; ++i) {
        prueba::escribir(ajenos[i], grande);
        fs::remove(nuestros[i]);
        fs::create_symlink(ajenos[i], nuestros[i]);
    }
    // The summary is made again: older than its freshness it would be reused.
    ASSERT_EQ(pasada(), 0) << salida;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prueba::leer(ajenos[i]), grande) << ajenos[i];
        EXPECT_FALSE(fs::is_symlink(nuestros[i])) << nuestros[i];
    }
    EXPECT_EQ(estado()["ultima_clave"], "tema|overall|1");
    EXPECT_EQ(capturas_enteras(), 1u);
}

// A count past any wallpaper's (it would overflow what is built from it) fails that item.
TEST_F(Hostil, ACountPastAnyWallpapersIsRefused) {
    mundo->sonar(std::nullopt);
    config({{"modo", "rotacion"}, {"incluidos", {"discos|overall|2147483647"}}});
    ASSERT_EQ(pasada(), 0) << salida;
    EXPECT_TRUE(
        en_el_log("no pude armar discos|overall|2147483647 (cantidad fuera de rango: "
                  "2147483647), sigo con otro."))
        << salida;
}

// Eight passes started at once, three rounds (the now-playing wallpaper, then rotations over
// summaries and the curated folder): every pass ends well, every image handed to the desktop is
// whole, the state and caches parse, and no temporary is left behind.
TEST_F(Hostil, ConcurrentPassesNeverShareOrHandOverAPartialFile) {
    curado();
    const json incluidos = {"discos|overall|4", "bandas|overall|4", "tema|overall|1", "curados"};
    for (int ronda = 0; ronda < 3; ++ronda) {
        if (ronda == 1) {
            mundo->sonar(std::nullopt);
            config({{"modo", "rotacion"}, {"incluidos", incluidos}});
        }
        std::vector<std::thread> hilos;
        std::vector<proceso::Resultado> r(8);
        for (int i = 0; i < 8; ++i)
            hilos.emplace_back([&, i] { r[i] = proceso::ejecutar(orden(), 240); });
        for (auto& h : hilos) h.join();
        for (const auto& x : r)
            EXPECT_EQ(x.estado, 0) << "ronda " << ronda << ": " << x.salida << x.error;
        EXPECT_NO_THROW(estado()) << prueba::leer(datos() / "estado_now_playing.json");
    }
    // Passes take turns (the pass lock): a later pass of a round finds the state the earlier one
    // wrote and often has nothing to set, so at least one wallpaper per round, each one whole.
    EXPECT_GE(capturas_enteras(), 3u);
    for (const char* f : {"resueltos.json", "tops_lastfm.json", "fotos_artista.json"})
        if (fs::exists(datos() / f)) {
            EXPECT_NO_THROW(json::parse(prueba::leer(datos() / f))) << f;
        }
    EXPECT_EQ(temporales(tmp.ruta()), std::vector<fs::path>{});
    for (const auto& l : log()) EXPECT_EQ(l.find("no pude"), std::string::npos) << l;
}

// Files made in the data folder are the user's alone.
TEST_F(Hostil, DataFilesAndFoldersAreOwnerOnly) {
    fs::remove_all(datos() / "cache");
    ASSERT_EQ(pasada(), 0) << salida;
    for (const auto& e : fs::recursive_directory_iterator(datos())) {
        if (e.path().filename() == "servicios.json" || e.path().filename() == "config.json")
            continue;  // written by this test
        struct stat st {};
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
}

}  // namespace
