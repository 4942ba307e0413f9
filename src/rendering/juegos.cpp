// Typeface sets: choosing the set for a name and a language, the four current typefaces, and
// loading a font file with the fallback faces in place. The sets' files are per platform.
#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "foundation/idiomas.hpp"
#include "foundation/registro.hpp"
#include "rendering/generar_fondos.hpp"
#include "rendering/respaldo_sistema.hpp"

namespace generar_fondos {

namespace {

// The four current typefaces, process-wide (see the header); the default set until a caller
// applies one.
struct Actuales {
    ArchivoFuente light, serif_i, reg, semi;
};

Actuales& actuales() {
    static Actuales a = [] {
        const Juego& j = *buscar_juego(JUEGOS(), POR_DEFECTO);
        return Actuales{j.nombre, j.album, j.pie, j.sopa};
    }();
    return a;
}

// A typeface file of the set that this machine does not have (a Windows without that font, a
// system that keeps it elsewhere) is replaced by the face the system draws Latin letters with,
// at the same weight, else by the first fixed fallback face present; the log names the missing
// file once per process. Nothing is drawn without a face, so a wallpaper is still made.
ArchivoFuente presente(const ArchivoFuente& archivo) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(archivo.ruta, ec)) return archivo;
    static std::mutex m;
    static std::map<std::filesystem::path, ArchivoFuente> sustitutos;
    std::lock_guard<std::mutex> l(m);
    if (auto it = sustitutos.find(archivo.ruta); it != sustitutos.end()) return it->second;
    ArchivoFuente otro = archivo;
    if (auto sistema = respaldo_del_sistema({U'A', 400, false})) {
        otro = {sistema->ruta, sistema->cara};
    } else {
        for (const imagen::Respaldo& r : RESPALDOS())
            if (std::filesystem::is_regular_file(r.ruta, ec)) {
                otro = {r.ruta, r.cara};
                break;
            }
    }
    registro::registrar("falta la fuente " + archivo.ruta.string() + "; dibujo con " +
                        (otro.ruta == archivo.ruta ? std::string("nada") : otro.ruta.string()));
    sustitutos.emplace(archivo.ruta, otro);
    return otro;
}

}  // namespace

const Juego* buscar_juego(const std::vector<JuegoNombrado>& lista, std::string_view nombre) {
    for (const auto& [n, j] : lista)
        if (n == nombre) return &j;
    return nullptr;
}

void aplicar_juego(std::string_view nombre, std::string_view idioma) {
    std::string elegido(nombre.empty() ? POR_DEFECTO : nombre);
    const Juego* juego = buscar_juego(JUEGOS(), elegido);
    if (!juego) elegido = POR_DEFECTO, juego = buscar_juego(JUEGOS(), POR_DEFECTO);
    if (!idioma.empty()) {
        const std::string_view escritura = idiomas::escritura_de(idioma);
        if (const Juego* forzado = buscar_juego(POR_ESCRITURA(), escritura)) {
            juego = forzado;
        } else if ((escritura == "cirilico" || escritura == "griego") &&
                   std::find(SIN_CIRILICO.begin(), SIN_CIRILICO.end(), elegido) !=
                       SIN_CIRILICO.end()) {
            juego = buscar_juego(JUEGOS(), POR_DEFECTO);
        }
    }
    actuales() = Actuales{juego->nombre, juego->album, juego->pie, juego->sopa};
}

const ArchivoFuente& F_LIGHT() {
    return actuales().light;
}
const ArchivoFuente& F_SERIF_I() {
    return actuales().serif_i;
}
const ArchivoFuente& F_REG() {
    return actuales().reg;
}
const ArchivoFuente& F_SEMI() {
    return actuales().semi;
}

imagen::Fuente cargar_fuente(const ArchivoFuente& archivo, int tam) {
    static std::once_flag respaldos;
    std::call_once(respaldos, [] {
        imagen::fijar_respaldos(RESPALDOS());
        imagen::fijar_busqueda_respaldo(respaldo_del_sistema);
    });
    const ArchivoFuente a = presente(archivo);
    return imagen::Fuente::cargar(a.ruta, tam, a.cara);
}

}  // namespace generar_fondos
