// The configuration window: the program's one window, showing the settings of config.json as
// controls, the selection grid, the preview with the content-area editor, the typeface samples
// and the colour swatches. The logic lives in plain functions (rejilla, ajustes, editor_area,
// dibujos, cola); this class binds it to widgets.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>

#include "foundation/config.hpp"
#include "window/ajustes.hpp"
#include "window/cola.hpp"
#include "window/cuentas.hpp"
#include "window/editor_area.hpp"
#include "window/servicios.hpp"

class QAction;
class QCheckBox;
class QDialog;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSystemTrayIcon;
class QTimer;
class QTranslator;
class QGridLayout;

namespace app {

class CeldaWidget;
class Lienzo;
class TextoDeEstado;

inline constexpr const char* GRIS = "#a6a6a6";
inline constexpr const char* RAYA = "#dcdcdc";
inline constexpr double PUNTOS_FUENTE = 8;  // the window's small font
inline constexpr int PERIODO_BOMBEO_MS = 80;

class App : public QMainWindow {
  public:
    explicit App(Servicios servicios = servicios_del_sistema(), QWidget* padre = nullptr);
    ~App() override;

    // ---- State, for the window's own parts and their tests ----
    const Config& cfg() const { return cfg_; }
    const Ajustes& ajustes() const { return a_; }
    const std::string& idioma() const { return a_.idioma; }
    int cuantos_monitores() const { return monitores_; }
    QString texto_estado() const;
    QString texto_contador() const;
    bool ocupado() const { return trabajos_.ocupado(); }
    CeldaWidget* widget_celda(const std::string& clave) const;
    Lienzo* lienzo() const { return lienzo_; }
    EditorArea& editor() { return editor_; }
    QMenuBar* barra() const { return menuBar(); }

    // ---- Build and grid ----
    void _construir();
    void _alternar(const std::string& clave);
    void _todo(bool marcar);
    void _restablecer();
    void _refrescar_marcas();

    // ---- Settings ----
    void _cambiar_idioma(const std::string& codigo);
    void _cambiar_arranque();
    // Asks again whether the start-up entry exists and shows the answer in its box.
    void _refrescar_arranque();
    Config _config_actual();
    // Writes the record through the engine's configuration writer and makes it `cfg`. On
    // failure the status bar says so, the old file stays whole and false is returned.
    bool _guardar_config(const Config& registro);
    std::string _donde_interrumpe() const;
    // Whether the controls hold settings that were not saved.
    bool _hay_cambios();

    // ---- Preview, samples, colours ----
    void _buscar_ejemplo();
    void _refrescar_muestras(const std::string& artista, const std::string& album);
    void _elegir_color(const std::string& nombre);
    void _pintar_color_elegido();
    void _elegir_fuentes(const std::string& nombre);
    void _texto_previa(const QString& texto);
    bool _pintar(const std::filesystem::path& ruta);
    void _mostrar_puesto();
    void _igualar_previa();
    // Fixes the window's size to what its contents ask for.
    void _ajustar_tamanio();
    void _menu_de_celda(const QPoint& global, const std::string& clave);
    // The entries of a cell's preview menu: the item it previews, or nothing (no menu).
    std::optional<std::string> previa_de_celda(const std::string& clave) const;
    void _vista_previa(std::optional<std::string> clave = std::nullopt);
    void _mostrar_previa(const std::optional<std::filesystem::path>& ruta);

    // ---- Background work ----
    bool _en_hilo(std::function<std::function<void()>()> trabajo);
    void _bombear();
    void _ocupado(bool si, const QString& texto = {});
    Avisar _avisar();
    void _fallo(const std::string& texto);
    void _estado(const QString& texto);

    // ---- The window's life: the tray, Apply, the engine's state and the accounts ----
    void _aplicar();
    // Asks whether the engine is on (off the window's thread) and shows the answer.
    void _refrescar_tarea();
    void _estado_del_motor(const EstadoDelMotor& e);
    // The engine-state widgets from the last answer.
    void _pintar_estado_motor();
    void _apagar_desde_menu();
    void _entrar_lastfm();
    // Asks the Client ID, then waits for the browser on another thread with a small box that can
    // cancel the wait and shows the address (with Copy) when no browser opened.
    void _entrar_spotify();
    void _usar_sistema();
    void _cambiar_clave();
    void _apoyar(const std::string& valor);
    void _salir();
    // Start: shown with the first-use check 200 ms later, or (`--bandeja`) only the tray icon.
    void _arrancar(bool en_bandeja);
    void _mostrar();
    void _al_cerrar();
    // Change now, from the tray: its outcome (or that a job is already running) is also shown as
    // a tray notification.
    void _cambiar_ya();
    // After Apply (`guardo`: the settings were saved) or change now.
    void _aplicado(const std::optional<std::filesystem::path>& ruta, bool guardo);
    // A tray notification (the window may be hidden when a tray action ends).
    void _notificar(const QString& texto);
    void _primer_uso();
    bool hay_bandeja() const { return bandeja_ != nullptr; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    // Qt's own texts (Yes, No, Cancel, OK) in the window's language, where Qt has them.
    void _traducir_qt();
    void _armar_vida();
    void _armar_espera_spotify(const std::shared_ptr<std::atomic<bool>>& cancelado);
    void _mostrar_direccion(const std::string& direccion);
    void _spotify_terminado(const ConexionSpotify& r);
    void _poner_icono();
    bool _icono_de_archivos();
    QImage _icono(int lado = 32) const;
    void _armar_bandeja();
    Dialogos _dialogos();
    Cuenta _cuenta();
    void _armar_menu();
    QWidget* _armar_arriba(QWidget* padre);
    QWidget* _armar_collage(std::string_view tipo, QWidget* padre);
    QWidget* _armar_abajo(QWidget* padre);
    QWidget* _armar_pie(QWidget* padre);
    QWidget* _armar_barra_estado(QWidget* padre);
    void _armar_muestras(QGroupBox* marco);
    void _armar_colores(QGridLayout* rejilla, int filas);
    CeldaWidget* _celda(const std::string& clave, const QString& texto, bool negrita, bool centrada,
                        QWidget* padre);
    void _leer_controles();
    void _mostrar_imagen(const QImage& img);

    Servicios s_;
    std::unique_ptr<QTranslator> qt_;
    Config cfg_;
    Ajustes a_;
    int monitores_ = 0;
    std::optional<bool> arranca_;
    EditorArea editor_;
    std::shared_ptr<ColaResultados> cola_ = std::make_shared<ColaResultados>();
    Trabajos trabajos_;
    std::vector<QPixmap> casillas_;  // indexed by Marca
    QImage previa_;                  // the preview picture shown, kept alive by the window
    // Pictures and placeholders shown so far: a wallpaper-on-now picture that arrives late does
    // not cover a newer one.
    int vez_previa_ = 0;
    // The wallpaper on now as last reduced, so that a rebuild does not decode it again.
    struct Puesto {
        std::filesystem::path ruta;
        std::filesystem::file_time_type cuando;
        QImage imagen;
    };
    std::optional<Puesto> puesto_;
    std::map<std::string, std::string> muestra_actual_;

    // Widgets of the current build.
    std::map<std::string, CeldaWidget*> celdas_;
    QCheckBox* interrumpir_ = nullptr;
    QComboBox* monitor_ = nullptr;
    QLabel* estado_motor_ = nullptr;
    QCheckBox* mostrar_titulo_ = nullptr;
    QCheckBox* por_monitor_ = nullptr;
    QSpinBox* minutos_ = nullptr;
    QCheckBox* arranque_ = nullptr;
    std::map<std::string, QRadioButton*> radios_fuentes_;
    std::map<std::string, QLabel*> muestras_;
    std::map<std::string, QFrame*> marcos_color_;
    Lienzo* lienzo_ = nullptr;
    QWidget* caja_previa_ = nullptr;
    QPushButton* boton_previa_ = nullptr;
    std::vector<QPushButton*> botones_pie_;
    QLabel* contador_ = nullptr;
    QPushButton* aplicar_ = nullptr;
    TextoDeEstado* estado_ = nullptr;
    QProgressBar* progreso_ = nullptr;
    QAction* apagar_ = nullptr;
    QTimer* bombeo_ = nullptr;

    // The tray icon (none without a tray facility) and its menu, made once in the start language.
    QSystemTrayIcon* bandeja_ = nullptr;
    std::unique_ptr<QMenu> menu_bandeja_;
    bool saliendo_ = false;
    // The engine's state as last asked (off until the first answer).
    EstadoDelMotor motor_{false, false, "tarea_inactiva", "activar", false};
    // The box of a Spotify sign-in that waits for the browser; none when no sign-in waits.
    QDialog* espera_spotify_ = nullptr;
    // The settings as last saved (or as loaded): quitting with other settings shown asks first.
    Config aplicado_;
    // A tray action's job runs: a failure is also told as a tray notification.
    bool notificar_fallo_ = false;
};

}  // namespace app
