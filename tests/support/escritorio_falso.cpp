/*
 * Replaces the desktop wallpaper calls with an in-memory record for tests. Building an
 * EscritorioFalso installs its Plataforma and destroying it restores the previous state through
 * monitores::restablecer. Each desktop opened through that Plataforma writes into the fake by
 * reference, so the record survives the desktop, but the fake must outlive it. Calls are recorded
 * before the falla_ flags are consulted, so failed attempts show up too.
 */
#include "support/escritorio_falso.hpp"

#include <stdexcept>

namespace prueba {

namespace fs = std::filesystem;

// One open desktop object of the fake; every operation lands in the fake's record.
class EscritorioFalsoAbierto : public monitores::Escritorio {
  public:
    explicit EscritorioFalsoAbierto(EscritorioFalso& f) : f_(f) {}

    int cuantos() override {
        f_.llamadas.push_back({"cuantos", {}, {}});
        return f_.falla_cuenta ? 0 : f_.monitores;
    }

    std::vector<std::string> identificadores() override {
        f_.llamadas.push_back({"identificadores", {}, {}});
        std::vector<std::string> ids;
        if (f_.falla_cuenta) return ids;
        for (int i = 0; i < f_.monitores; ++i) ids.push_back(EscritorioFalso::identificador(i));
        return ids;
    }

    void poner(const fs::path& ruta, const std::optional<std::string>& id) override {
        f_.llamadas.push_back({"poner", ruta, id});
        // Stays -1 when there is no id or it matches no monitor. With two monitors, the id ending
        // in 1 gives 1, while one ending in 5 leaves -1 and ends in the 0x80070057 error.
        int indice = -1;
        for (int i = 0; id && i < f_.monitores; ++i)
            if (*id == EscritorioFalso::identificador(i)) indice = i;
        if (f_.falla_poner_todos || (f_.falla_poner_en && *f_.falla_poner_en == indice))
            throw std::runtime_error("SetWallpaper fallo (0x80070005)");
        // Covers monitores having grown since the constructor sized the list; without it the
        // indexed write below could run past the end.
        if (f_.fondos.size() < static_cast<std::size_t>(f_.monitores))
            f_.fondos.resize(static_cast<std::size_t>(f_.monitores));
        if (!id) {
            for (auto& fondo : f_.fondos) fondo = ruta;
        } else if (indice >= 0) {
            f_.fondos[static_cast<std::size_t>(indice)] = ruta;
        } else {
            throw std::runtime_error("SetWallpaper fallo (0x80070057)");
        }
    }

    void cerrar() override {
        // Repeated closes count and are recorded once, so cerrados can be compared with abiertos.
        if (cerrado_) return;
        cerrado_ = true;
        ++f_.cerrados;
        f_.llamadas.push_back({"cerrar", {}, {}});
    }

  private:
    EscritorioFalso& f_;
    bool cerrado_ = false;
};

EscritorioFalso::EscritorioFalso(int n) : monitores(n), fondos(static_cast<std::size_t>(n)) {
    monitores::usar(plataforma());
}

EscritorioFalso::~EscritorioFalso() {
    monitores::restablecer();
}

std::string EscritorioFalso::identificador(int i) {
    return "\\\\?\\DISPLAY#FALSO#" + std::to_string(i);
}

std::vector<LlamadaEscritorio> EscritorioFalso::llamadas_de(const std::string& que) const {
    std::vector<LlamadaEscritorio> r;
    for (const auto& l : llamadas)
        if (l.que == que) r.push_back(l);
    return r;
}

monitores::Plataforma EscritorioFalso::plataforma() {
    monitores::Plataforma p;
    p.abrir = [this]() -> std::unique_ptr<monitores::Escritorio> {
        llamadas.push_back({"abrir", {}, {}});
        // Thrown before abiertos goes up, so a failed opening leaves no desktop waiting to be
        // closed.
        if (falla_crear) throw std::runtime_error("no pude crear IDesktopWallpaper (0x80040154)");
        ++abiertos;
        return std::make_unique<EscritorioFalsoAbierto>(*this);
    };
    p.poner_fondo = [this](const fs::path& ruta) {
        llamadas.push_back({"poner_fondo", ruta, {}});
        if (falla_fondo) throw std::runtime_error("no pude poner el fondo (5: Acceso denegado.)");
        fondo_entero = ruta;
        for (auto& fondo : fondos) fondo = ruta;
    };
    return p;
}

}  // namespace prueba
