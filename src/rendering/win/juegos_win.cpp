// Typeface sets on Windows: files of the Windows fonts folder.
#include "rendering/generar_fondos.hpp"

namespace generar_fondos {

namespace {

ArchivoFuente f(const char* archivo) {
    return {std::filesystem::path("C:\\Windows\\Fonts") / archivo, 0};
}

Juego juego(const char* nombre, const char* album, const char* pie, const char* sopa) {
    return {f(nombre), f(album), f(pie), f(sopa)};
}

}  // namespace

const std::vector<JuegoNombrado>& JUEGOS() {
    static const std::vector<JuegoNombrado> j = {
        {"segoe", juego("segoeuil.ttf", "georgiai.ttf", "segoeui.ttf", "seguisb.ttf")},
        {"titular", juego("impact.ttf", "framdit.ttf", "framdcn.ttf", "impact.ttf")},
        {"editorial", juego("ROCK.TTF", "ROCKI.TTF", "ROCK.TTF", "ROCKB.TTF")},
    };
    return j;
}

const std::vector<JuegoNombrado>& POR_ESCRITURA() {
    static const std::vector<JuegoNombrado> j = {
        {"japones", juego("YuGothL.ttc", "YuGothL.ttc", "YuGothR.ttc", "YuGothM.ttc")},
        {"chino", juego("msyhl.ttc", "msyhl.ttc", "msyh.ttc", "msyhbd.ttc")},
        {"coreano", juego("malgunsl.ttf", "malgunsl.ttf", "malgun.ttf", "malgunbd.ttf")},
    };
    return j;
}

const std::vector<imagen::Respaldo>& RESPALDOS() {
    // Japanese, Korean and Chinese faces, then the symbol and general faces, each with its
    // family's bold face where it has one.
    // The first draws kana, Hangul and Han in the face of the readers each line is for.
    using V = imagen::VarianteCjk;
    static const std::vector<imagen::Respaldo> r = {
        {f("YuGothR.ttc").ruta,
         0,
         f("YuGothB.ttc").ruta,
         0,
         {{V::japonesa, f("YuGothR.ttc").ruta, 0, f("YuGothB.ttc").ruta, 0, f("YuGothL.ttc").ruta},
          {V::coreana, f("malgun.ttf").ruta, 0, f("malgunbd.ttf").ruta, 0, f("malgunsl.ttf").ruta},
          {V::china_simplificada, f("msyh.ttc").ruta, 0, f("msyhbd.ttc").ruta, 0,
           f("msyhl.ttc").ruta},
          {V::china_tradicional, f("msjh.ttc").ruta, 0, f("msjhbd.ttc").ruta, 0,
           f("msjhl.ttc").ruta}},
         f("YuGothL.ttc").ruta},
        {f("malgun.ttf").ruta, 0, f("malgunbd.ttf").ruta, 0},
        {f("msyh.ttc").ruta, 0, f("msyhbd.ttc").ruta, 0},
        {f("seguisym.ttf").ruta, 0},
        {f("segoeui.ttf").ruta, 0, f("segoeuib.ttf").ruta, 0, {}, f("segoeuil.ttf").ruta}};
    return r;
}

}  // namespace generar_fondos
