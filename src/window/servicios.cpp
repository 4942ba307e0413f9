/*
 * Fills the Servicios record with the real implementations: local functions for rendering, the top
 * album and the dialogs, and small lambdas that forward to the desktop modules. The dialog
 * functions run modally and look up their parent window when they are called, not when the record
 * is built. Their results keep "cancelled" apart from a value the user entered.
 */
#include "window/servicios.hpp"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "desktop/accesos.hpp"
#include "desktop/monitores.hpp"
#include "desktop/navegador.hpp"
#include "foundation/claves.hpp"
#include "listening/datos.hpp"
#include "rendering/modos.hpp"
#include "window/app.hpp"

namespace app {

namespace {

std::optional<std::filesystem::path> generar(const Config& cfg, const std::string& clave,
                                             const Avisar& avisar) {
    const auto a = clave.find('|');
    // Cuts the key at its first two bars: "tema|7day|10" has them at 4 and 9, which gives "tema",
    // "7day" and "10". With no first bar the second search starts at npos and fails too; adding 1
    // to npos would wrap to 0 and search from the start. A third bar would stay inside the last
    // part.
    const auto b = clave.find('|', a == std::string::npos ? a : a + 1);
    // A malformed key throws, because an empty result already means that there is no data for a
    // valid key.
    if (a == std::string::npos || b == std::string::npos)
        throw std::invalid_argument("clave de fondo invalida: " + clave);
    return modos::generar(cfg, clave.substr(0, a), clave.substr(a + 1, b - a - 1),
                          clave.substr(b + 1), avisar);
}

std::optional<std::pair<std::string, std::string>> top_disco(const Config& cfg) {
    // Asks for a list of one entry. front() may be read only after the empty check below.
    const auto lista = datos::top_discos(cfg, "overall", 1);
    if (lista.empty()) return std::nullopt;
    return std::make_pair(lista.front().artista, lista.front().album);
}

// Blocks until the box is closed. Only a question's result carries an answer; the other two kinds
// return true however they are closed.
bool caja(Caja tipo, const std::string& titulo, const std::string& texto) {
    QWidget* duenio = duenio_de_dialogos();
    const QString t = QString::fromStdString(titulo), x = QString::fromStdString(texto);
    switch (tipo) {
        case Caja::informacion:
            QMessageBox::information(duenio, t, x);
            return true;
        case Caja::error:
            QMessageBox::critical(duenio, t, x);
            return true;
        case Caja::pregunta:
            // Closing the box without choosing Yes counts as no.
            return QMessageBox::question(duenio, t, x) == QMessageBox::Yes;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return false;
}

std::optional<std::string> pedir_texto(const std::string& titulo, const std::string& pregunta,
                                       const std::string& inicial) {
    // Set by getText and needed to tell an accepted empty text from a cancelled dialog, as both
    // give an empty string.
    bool aceptado = false;
    const QString r = QInputDialog::getText(duenio_de_dialogos(), QString::fromStdString(titulo),
                                            QString::fromStdString(pregunta), QLineEdit::Normal,
                                            QString::fromStdString(inicial), &aceptado);
    if (!aceptado) return std::nullopt;
    return r.toStdString();
}

// The key dialog: the explanation, the link, and a field whose OK stays off until it holds a key.
std::optional<std::string> pedir_clave(const PedidoDeClave& p,
                                       const std::function<void(const std::string&)>& abrir) {
    // Lives on the stack and owns the widgets created below through their parent, so leaving the
    // function destroys them all. The text of the field must therefore be read before returning.
    QDialog dialogo(duenio_de_dialogos());
    dialogo.setWindowTitle(QString::fromStdString(p.titulo));
    auto* capas = new QVBoxLayout(&dialogo);
    auto* explicacion = new QLabel(QString::fromStdString(p.explicacion), &dialogo);
    explicacion->setWordWrap(true);
    explicacion->setMinimumWidth(420);
    capas->addWidget(explicacion);
    auto* enlace = new QLabel(&dialogo);
    enlace->setObjectName("crear_clave");
    enlace->setTextFormat(Qt::RichText);
    // The label is rich text, so the caption is escaped to keep characters such as < or & from
    // being read as markup. Both placeholders are filled by one arg call, so a "%1" inside an
    // argument is not replaced again.
    enlace->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(QString::fromUtf8(claves::LASTFM_PEDIR_CLAVE),
                             QString::fromStdString(p.enlace).toHtmlEscaped()));
    enlace->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel does not open links by itself by default; it emits this signal and the given function
    // does the opening.
    QObject::connect(enlace, &QLabel::linkActivated,
                     [abrir](const QString& a) { abrir(a.toStdString()); });
    capas->addWidget(enlace);
    auto* campo = new QLineEdit(QString::fromStdString(p.inicial), &dialogo);
    campo->setObjectName("clave");
    // Leaves room for 32 digits plus 8 blanks that may come along with a pasted key.
    campo->setMaxLength(40);
    campo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Accepts from zero to 32 hexadecimal digits, so the key can be typed or erased step by step.
    // Whether it is complete is decided by clave_valida, not here.
    campo->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\s*[0-9A-Fa-f]{0,32}\\s*"), campo));
    capas->addWidget(campo);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    capas->addWidget(botones);
    QPushButton* ok = botones->button(QDialogButtonBox::Ok);
    // Captures the two pointers by value; both widgets belong to the dialog and live as long as
    // this connection is in use.
    const auto revisar = [ok, campo] {
        ok->setEnabled(clave_valida(campo->text().toStdString()).has_value());
    };
    QObject::connect(campo, &QLineEdit::textChanged, revisar);
    // The initial text was set in the constructor, before the signal was connected, so the first
    // state of OK has to be computed by hand.
    revisar();
    QObject::connect(botones, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    // Returns what clave_valida yields and not the raw field, which may still have blanks around
    // the key.
    return clave_valida(campo->text().toStdString());
}

}  // namespace

// topLevelWidgets also lists hidden windows, which is how the App is found while it is not on
// screen. The fallback may be null when no window of the program is active; the dialogs then open
// without a parent.
QWidget* duenio_de_dialogos() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<App*>(w)) return w;
    return QApplication::activeWindow();
}

// notificar is left empty on purpose of its contract: the window then uses its own tray icon.
Servicios servicios_del_sistema() {
    Servicios s;
    s.monitores = [] { return monitores::cuantos(); };
    s.arranca_con_windows = [] { return std::optional<bool>(accesos::arranca_con_windows()); };
    s.arrancar_con_windows = [](bool si) { return accesos::arrancar_con_windows(si); };
    // Asks first, so a shortcut that is already in the menu is not written again.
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
    s.pedir_clave = pedir_clave;
    return s;
}

}  // namespace app
