#include "window/servicios.hpp"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "desktop/accesos.hpp"
#include "desktop/monitores.hpp"
#include "desktop/navegador.hpp"
#include "listening/datos.hpp"
#include "rendering/modos.hpp"

namespace app {

namespace {

std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& clave,
                                             const Avisar& avisar) {
    const auto a = clave.find('|');
    const auto b = clave.find('|', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos)
        throw std::invalid_argument("clave de fondo invalida: " + clave);
    return modos::generar(cfg, clave.substr(0, a), clave.substr(a + 1, b - a - 1),
                          clave.substr(b + 1), avisar);
}

std::optional<std::pair<std::string, std::string>> top_disco(const Config& cfg) {
    const auto lista = datos::top_discos(cfg, "overall", 1);
    if (lista.empty()) return std::nullopt;
    return std::make_pair(lista.front().artista, lista.front().album);
}

bool caja(Caja tipo, const std::string& titulo, const std::string& texto) {
    QWidget* duenio = QApplication::activeWindow();
    const QString t = QString::fromStdString(titulo), x = QString::fromStdString(texto);
    switch (tipo) {
        case Caja::informacion:
            QMessageBox::information(duenio, t, x);
            return true;
        case Caja::error:
            QMessageBox::critical(duenio, t, x);
            return true;
        case Caja::pregunta:
            return QMessageBox::question(duenio, t, x) == QMessageBox::Yes;
    }
    return false;
}

std::optional<std::string> pedir_texto(const std::string& titulo, const std::string& pregunta,
                                       const std::string& inicial) {
    bool aceptado = false;
    const QString r =
        QInputDialog::getText(QApplication::activeWindow(), QString::fromStdString(titulo),
                              QString::fromStdString(pregunta), QLineEdit::Normal,
                              QString::fromStdString(inicial), &aceptado);
    if (!aceptado) return std::nullopt;
    return r.toStdString();
}

}  // namespace

Servicios servicios_del_sistema() {
    Servicios s;
    s.monitores = [] { return monitores::cuantos(); };
    s.arranca_con_windows = [] { return std::optional<bool>(accesos::arranca_con_windows()); };
    s.arrancar_con_windows = [](bool si) { return accesos::arrancar_con_windows(si); };
    s.asegurar_acceso = [] {
        if (!accesos::en_el_menu()) accesos::poner_en_el_menu();
    };
    s.abrir_web = [](const std::string& direccion) {
        try {
            navegador::abrir(direccion);
        } catch (const std::exception&) {
            // Nothing to do: the link simply does not open.
        }
    };
    s.generar = generar;
    s.top_disco = top_disco;
    s.lanzar = lanzador_de_hilos();
    s.caja = caja;
    s.vida = vida_del_motor();
    s.spotify = spotify_del_producto();
    s.pedir_texto = pedir_texto;
    return s;
}

}  // namespace app
