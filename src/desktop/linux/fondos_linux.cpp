/*
 * Sets the wallpaper by running each desktop's own tool, behind the three functions that
 * plataforma fills in. Each of them first looks for the user's own program, which takes precedence
 * over the desktop type. Abierto lists the monitors when it is built and paints one or all of them
 * in poner. GNOME and Cinnamon have no image per monitor here, so they go through gsettings_poner
 * instead. Commands run through the `ejecutar` of the options, and failures that matter surface as
 * runtime_error. Only X11 needs memory between calls: a JSON record of what each monitor shows.
 */
#include "desktop/linux/fondos_linux.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "desktop/linux/alcance.hpp"
#include "desktop/linux/ordenes.hpp"
#include "foundation/archivos.hpp"
#include "foundation/json_archivo.hpp"
#include "foundation/rutas.hpp"

namespace fondos_linux {

namespace {

using monitores::Escritorio;
using ordenes::Orden;
using sesion::Tipo;

// Runs one command; a failure that matters raises with the program's own complaint.
proceso::Resultado correr(const Opciones& o, const Orden& orden, const std::string& que) {
    proceso::Resultado r = o.ejecutar(orden.argv);
    if (r.estado != 0 && !orden.opcional) {
        std::string queja = proceso::primera_linea(r.error);
        throw std::runtime_error("no pude poner el fondo" + que + ": " + orden.argv[0] +
                                 " termino con estado " + std::to_string(r.estado) +
                                 (queja.empty() ? "" : " (" + queja + ")"));
    }
    // A failed optional command also returns here, so a caller that reads the output gets whatever
    // was printed before the failure.
    return r;
}

std::string en_monitor(const std::optional<std::string>& id) {
    return id ? " en el monitor " + *id : "";
}

// A failing xrandr gives an empty list instead of raising: with feh, an image for the whole
// desktop needs no list.
std::vector<std::string> monitores_x11(const Opciones& o) {
    auto r = o.ejecutar(ordenes::xrandr_monitores());
    if (r.estado != 0) return {};
    return ordenes::monitores_xrandr(r.salida);
}

fs::path o_bien(const fs::path& p, const char* nombre) {
    return p.empty() ? rutas::de_datos(nombre) : p;
}

// The error_code overload makes a missing file a plain "no" instead of an exception.
bool usuario_activo(const fs::path& programa) {
    std::error_code ec;
    return fs::is_regular_file(programa, ec) && access(programa.c_str(), X_OK) == 0;
}

// --- X11: feh, one file per monitor -------------------------------------------------------

nlohmann::json leer_registro(const fs::path& p) {
    return json_archivo::leer_objeto(p);
}

// Best effort: without the record, a later per-monitor change repaints the others from the
// whole-desktop image.
void guardar_registro(const fs::path& p, const nlohmann::json& j) {
    archivos::crear_carpetas(p.parent_path());
    try {
        json_archivo::escribir(p, j);
    } catch (const std::exception&) {
    }
}

// Without an `id` the image covers everything and the entries per monitor are forgotten. With one,
// the full list of images is rebuilt from the record, because feh cannot change a single monitor.
void x11_poner(const Opciones& o, const std::vector<std::string>& ids, const fs::path& ruta,
               const std::optional<std::string>& id) {
    const fs::path registro = o_bien(o.registro_x11, "fondos_x11.json");
    nlohmann::json r = leer_registro(registro);
    if (!id) {
        correr(o, {ordenes::feh({ruta})}, "");
        guardar_registro(registro,
                         {{"todos", ruta.string()}, {"monitores", nlohmann::json::object()}});
        return;
    }
    if (!r["monitores"].is_object()) r["monitores"] = nlohmann::json::object();
    // Must come before the loop, which finds the new image for this monitor by reading it back
    // from the record.
    r["monitores"][*id] = ruta.string();
    // feh paints every monitor at once: the others get what they showed; a monitor of which we
    // know nothing gets the whole-desktop image, or this one.
    std::vector<fs::path> rutas;
    for (const auto& m : ids) {
        const auto& mon = r["monitores"];
        if (mon.contains(m) && mon[m].is_string())
            rutas.push_back(mon[m].get<std::string>());
        else if (r.contains("todos") && r["todos"].is_string())
            rutas.push_back(r["todos"].get<std::string>());
        else
            rutas.push_back(ruta);
    }
    correr(o, {ordenes::feh(rutas)}, en_monitor(id));
    // Written only once feh has succeeded, since correr raises otherwise; the record on disk then
    // still describes the previous images.
    guardar_registro(registro, r);
}

// --- sway: plain-named links for paths it would expand --------------------------------------

fs::path para_sway(const Opciones& o, const fs::path& ruta) {
    if (ordenes::ruta_llana(ruta)) return ruta;
    // Folders are tried in order until one takes the link. A folder given in the options is the
    // only candidate; otherwise the data folder comes first and a temporary one, with the user's
    // number in its name, second.
    std::vector<fs::path> carpetas;
    if (!o.enlaces.empty())
        carpetas.push_back(o.enlaces);
    else {
        carpetas.push_back(rutas::de_datos("enlaces"));
        carpetas.push_back(fs::temp_directory_path() /
                           ("fondalia-enlaces-" + std::to_string(getuid())));
    }
    // FNV-1a of the real path names its link, so one image keeps one link.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : ruta.string()) h = (h ^ c) * 1099511628211ull;
    char nombre[32];
    // 16 hex digits and ".jpg" take 20 characters and the final zero, well within the buffer. The
    // name ends in .jpg whatever the type of the image.
    std::snprintf(nombre, sizeof nombre, "%016llx.jpg", static_cast<unsigned long long>(h));
    for (const auto& carpeta : carpetas) {
        // The link's own path goes to sway, so its folder has to be plain too.
        if (!ordenes::ruta_llana(carpeta)) continue;
        std::error_code ec;
        fs::create_directories(carpeta, ec);
        // Sweeps out links whose image is gone: exists() follows the link, so it is false for a
        // dangling one.
        for (const auto& e : fs::directory_iterator(carpeta, ec))
            if (e.is_symlink() && !fs::exists(e.path())) fs::remove(e.path(), ec);
        const fs::path enlace = carpeta / nombre;
        // create_symlink fails if the name is taken, so the old link goes first. The next call
        // overwrites `ec`, so only the creation decides whether this folder served.
        fs::remove(enlace, ec);
        fs::create_symlink(ruta, enlace, ec);
        if (!ec) return enlace;
    }
    throw std::runtime_error("ruta no apta para sway: " + ruta.string());
}

// --- GNOME and Cinnamon: gsettings, read back ------------------------------------------------

// gsettings ends with 0 even when dconf could not store the value (no session bus: it only warns
// "failed to commit changes"), so the value is read back from a new process.
void gsettings_poner(const Opciones& o, const fs::path& ruta) {
    const auto orden = ordenes::gsettings(o.tipo, ruta);
    std::string avisos;
    for (const auto& paso : orden) {
        const auto r = correr(o, paso, "");
        // Keeps the first complaint even from commands that ended with 0, to explain a value that
        // turns out not to be stored.
        if (avisos.empty()) avisos = proceso::primera_linea(r.error);
    }
    const auto leido = o.ejecutar(ordenes::gsettings_leer(o.tipo));
    std::string valor = leido.salida;
    while (!valor.empty() && (valor.back() == '\n' || valor.back() == ' ')) valor.pop_back();
    // Compares text with text, so the first command must set the key that gsettings_leer reads,
    // and its last argument must be written exactly as gsettings prints it, quotes included.
    if (leido.estado == 0 && valor == orden.front().argv.back()) return;
    throw std::runtime_error("no pude poner el fondo: gsettings no lo guardo" +
                             (avisos.empty() ? "" : " (" + avisos + ")"));
}

// --- one open object per backend --------------------------------------------------------------

class Abierto : public Escritorio {
  public:
    // The monitors are read once, here; one plugged in later is not seen by this object.
    Abierto(Opciones o, Tipo tipo, fs::path usuario)
        : o_(std::move(o)), tipo_(tipo), usuario_(std::move(usuario)) {
        if (!usuario_.empty()) {
            auto r = o_.ejecutar(ordenes::usuario_monitores(usuario_));
            if (r.estado == 0) ids_ = ordenes::lineas(r.salida);
            // Skips the switch below, so with a program of the user's even a desktop that it
            // rejects can be opened.
            return;
        }
        switch (tipo_) {
            case Tipo::x11:
            case Tipo::xfce:
                ids_ = monitores_x11(o_);
                break;
            case Tipo::kde: {
                // Unlike the other listings, this one raises when its command fails.
                auto r = correr(o_, {ordenes::dbus_kde(ordenes::guion_kde_pantallas())}, "");
                ids_ = ordenes::pantallas_kde(ordenes::texto_dbus(r.salida).value_or(""));
                break;
            }
            case Tipo::sway: {
                // A failure leaves the list empty, which does not stop an image for all outputs:
                // that one is addressed to "*".
                auto r = o_.ejecutar(ordenes::sway_salidas());
                if (r.estado == 0) ids_ = ordenes::salidas_sway(r.salida);
                break;
            }
            default:
                throw std::runtime_error(
                    std::string("este escritorio no admite un fondo por monitor (") +
                    sesion::nombre(tipo_) + ")");
        }
    }

    int cuantos() override { return static_cast<int>(ids_.size()); }
    std::vector<std::string> identificadores() override { return ids_; }
    void cerrar() override {}

    void poner(const fs::path& ruta, const std::optional<std::string>& id) override {
        if (!usuario_.empty()) {
            correr(o_, {ordenes::usuario_poner(usuario_, ruta, id)}, en_monitor(id));
            return;
        }
        switch (tipo_) {
            case Tipo::x11:
                x11_poner(o_, ids_, ruta, id);
                break;
            case Tipo::xfce: {
                // Marked optional, so a failed listing does not stop the change. The one listing
                // serves all the monitors in the loop.
                auto lista = correr(o_, {ordenes::xfconf_listar(), true}, "").salida;
                // Without an `id` each monitor found at construction is painted in turn; the first
                // command that fails and is not optional raises and leaves the rest undone.
                for (const auto& m : id ? std::vector<std::string>{*id} : ids_)
                    for (const auto& orden :
                         ordenes::xfconf_poner(ordenes::propiedades_xfce(lista, m), m, ruta))
                        correr(o_, orden, en_monitor(m));
                break;
            }
            case Tipo::kde:
                correr(o_, {ordenes::dbus_kde(ordenes::guion_kde_poner(ruta, id))}, en_monitor(id));
                break;
            case Tipo::sway:
                correr(o_, {ordenes::sway_poner(id.value_or("*"), para_sway(o_, ruta))},
                       en_monitor(id));
                break;
            // Other types do not get this far: the constructor raised for them, or the user's
            // program was used above.
            default:
                break;
        }
    }

  private:
    Opciones o_;
    Tipo tipo_;
    fs::path usuario_;
    std::vector<std::string> ids_;
};

}  // namespace

monitores::Plataforma plataforma(Opciones o) {
    // Must be set before the lambdas below, since each captures its own copy of `o`.
    if (!o.ejecutar) o.ejecutar = [](const proceso::Argumentos& a) { return proceso::ejecutar(a); };
    monitores::Plataforma p;
    // Gives the program's path, or an empty one when there is none to run. It is evaluated at each
    // call, so a program added or removed later is noticed.
    auto usuario = [o]() {
        fs::path programa = o_bien(o.programa_usuario, "poner_fondo");
        return usuario_activo(programa) ? programa : fs::path();
    };
    p.abrir = [o, usuario]() -> std::unique_ptr<Escritorio> {
        fs::path programa = usuario();
        if (programa.empty() && o.tipo == Tipo::ninguno)
            throw std::runtime_error("no se poner el fondo en esta sesion");
        return std::make_unique<Abierto>(o, o.tipo, programa);
    };
    p.inalcanzable = [o, usuario]() -> std::optional<std::string> {
        if (!usuario().empty()) return std::nullopt;  // the user's program knows what it needs
        // A check supplied in the options replaces the real one entirely.
        if (o.alcance) return o.alcance();
        return alcance::inalcanzable(o.tipo, sesion::leer_entorno());
    };
    p.poner_fondo = [o, usuario](const fs::path& ruta) {
        fs::path programa = usuario();
        if (!programa.empty()) {
            correr(o, {ordenes::usuario_poner(programa, ruta, std::nullopt)}, "");
            return;
        }
        switch (o.tipo) {
            case Tipo::gnome:
            case Tipo::cinnamon:
                gsettings_poner(o, ruta);
                return;
            case Tipo::ninguno:
                throw std::runtime_error("no se poner el fondo en esta sesion");
            default:
                // A short-lived object that lists the monitors again, which XFCE needs to paint
                // them all. The program's path is empty because that case has already returned.
                Abierto(o, o.tipo, {}).poner(ruta, std::nullopt);
        }
    };
    return p;
}

// May create a link on disk and raises when no folder can hold one. It shares para_sway with the
// normal path, so the same image gets the same link name.
fs::path ruta_para_sway(const fs::path& ruta) {
    return para_sway(Opciones{}, ruta);
}

}  // namespace fondos_linux
