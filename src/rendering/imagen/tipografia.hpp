// TrueType/OpenType text: FreeType for glyphs, HarfBuzz for shaping, ICU for the order of
// right-to-left text.
//
// The position of a text is its left edge x and the top of its line y: the font's ascender line,
// so the baseline lies at y + ascender. Glyphs are antialiased (8-bit coverage) and may be
// placed at fractional x.
//
// A line is laid out in visual order by the Unicode bidirectional algorithm (the paragraph takes
// the direction of its first strong character), each directional run is shaped by HarfBuzz in
// stretches of one face and one script, so Arabic letters join, marks sit on their bases and
// Indic syllables form. Letter spacing goes between clusters (a base with its marks, a ligature,
// a syllable), never inside a word of a joining script (Arabic, Syriac, the Indic scripts with a
// head line...), where it would tear the word apart. Emoji (characters shown as pictures, and
// their sequences: skin tones, joined families, flags, keycaps) come from a colour face when the
// system has one, its bitmaps scaled to the line.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rendering/imagen/imagen.hpp"

namespace imagen {

// A font file that cannot be loaded; the text holds the file's name.
class ErrorFuente : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CaraFuente;  // FreeType face + HarfBuzz font (internal)

// A face that draws the characters a font lacks (names in another script than the chosen
// typefaces cover: a Japanese artist on a wallpaper in Spanish), and the bold face of its family
// for bold text when there is one.
// The readers a line of CJK text is written for: Han characters take different glyph forms in
// Japanese, Korean, Simplified and Traditional Chinese (门 骨 直 说), so a CJK family has one face
// for each.
enum class VarianteCjk { japonesa, coreana, china_simplificada, china_tradicional };

// The variant a line asks for, by its own characters: kana make it Japanese, Hangul Korean; Han
// characters alone make it Simplified Chinese, or Traditional Chinese when one of them exists
// only in traditional writing (說, 門, 龍). A line without any of them: Japanese.
VarianteCjk variante_cjk(std::string_view texto);

// One variant's face of a CJK family (file and index, and its bold face when there is one).
struct CaraCjk {
    VarianteCjk variante = VarianteCjk::japonesa;
    std::filesystem::path ruta;
    int cara = 0;
    std::filesystem::path ruta_negrita = {};
    int cara_negrita = 0;
    std::filesystem::path ruta_ligera = {};
    int cara_ligera = 0;
    bool operator==(const CaraCjk&) const = default;
};

struct Respaldo {
    std::filesystem::path ruta;
    int cara = 0;
    std::filesystem::path ruta_negrita = {};
    int cara_negrita = 0;
    // For a CJK family: its faces by variant, the one a line asks for drawing that line's
    // characters (the face above draws them where the variant has no face of its own).
    std::vector<CaraCjk> variantes = {};
    // The family's light face, for lines lighter than regular (a fallback of regular weight
    // reads heavier than a light line around it).
    std::filesystem::path ruta_ligera = {};
    int cara_ligera = 0;
    bool operator==(const Respaldo&) const = default;
};

// Weights from this OpenType weight class up (semibold) take a fallback's bold face.
inline constexpr int PESO_NEGRITA = 600;
// Weights below this OpenType weight class (light and thinner) take a fallback's light face.
inline constexpr int PESO_LIGERO = 350;

// The process-wide fallback faces, tried in order for each character the font has no glyph
// for. Fonts loaded afterwards use them; a fallback that cannot be loaded is skipped.
void fijar_respaldos(std::vector<Respaldo> respaldos);

// What the system is asked for: a face holding `cp` as close as it has to the OpenType weight
// class `peso` (400 regular, 700 bold); with `color`, a colour face that draws it as a picture
// (emoji).
struct PedidoRespaldo {
    char32_t cp = 0;
    int peso = 400;
    bool color = false;
    auto operator<=>(const PedidoRespaldo&) const = default;
};

// Asks the system for a face that has a character (the platform's own font fallback); nothing
// when none has it.
using BuscarRespaldo = std::function<std::optional<Respaldo>(const PedidoRespaldo&)>;
// The system search used for characters that neither the font nor the fixed fallbacks have,
// and for emoji, which are drawn from a colour face when the system has one. Its answer for
// each request is kept for the life of the process.
void fijar_busqueda_respaldo(BuscarRespaldo buscar);

// A font file at one nominal pixel size. Cheap to copy (shared face). One font must not be used
// from two threads at once.
class Fuente {
  public:
    // `cara` picks the face of a TrueType collection (.ttc). Raises ErrorFuente.
    static Fuente cargar(const std::filesystem::path& ruta, int tam, int cara = 0);

    int tam() const { return tam_; }
    // OpenType weight class of the face (400 regular, 700 bold).
    int peso() const;
    const std::filesystem::path& ruta() const { return ruta_; }
    int indice_cara() const { return cara_; }
    // Ascender and descender in pixels (descender is positive, below the baseline).
    int ascendente() const;
    int descendente() const;

    // Advance width of `texto` laid out as one line with the font's kerning (for a single
    // character: its own advance). UTF-8.
    double avance(std::string_view texto) const;

    // Ink box of `texto` drawn at (0, 0): left, top, right (excluded), bottom (excluded) of the
    // covered pixels relative to the left edge and the top of the line. Empty box (all 0) when
    // nothing is inked.
    Caja caja_tinta(std::string_view texto) const;

    // Draws `texto` as one kerned line. On RGBA the colour is composited "over" with its alpha
    // scaled by coverage; on RGB/L coverage blends the colour in.
    void dibujar(Imagen& img, double x, double y, std::string_view texto, Color color) const;

    // Width of `texto` letter-spaced by `ls`: the clusters' advances without kerning between
    // them, plus `ls` between clusters (not inside joined words). 0 for "".
    double ancho_espaciado(std::string_view texto, double ls) const;
    // Draws `texto` letter-spaced by `ls` from left edge x.
    void dibujar_espaciado(Imagen& img, double x, double y, std::string_view texto, Color color,
                           double ls) const;

    // Glyph ids that `texto` is drawn with, 0 being a missing glyph (a box), in visual order.
    std::vector<unsigned> glifos(std::string_view texto) const;
    // The face each of those glyphs comes from: this font's file or a fallback's.
    std::vector<std::filesystem::path> caras(std::string_view texto) const;

  private:
    std::shared_ptr<CaraFuente> cara_ft_;
    std::filesystem::path ruta_;
    int tam_ = 0;
    int cara_ = 0;
};

// Whether a text may need more than one character at a time to lay out: right-to-left letters,
// joining or complex scripts, combining marks. Texts without any lay out as independent
// characters, each as wide as alone.
bool necesita_composicion(std::string_view texto);

}  // namespace imagen
