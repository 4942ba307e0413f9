// The image library against reference outputs, and its codecs, drawing and text basics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <tuple>

#include "rendering/imagen/codecs.hpp"
#include "rendering/imagen/cuantizar.hpp"
#include "rendering/imagen/desenfoque.hpp"
#include "rendering/imagen/dibujo.hpp"
#include "rendering/imagen/imagen.hpp"
#include "rendering/imagen/remuestreo.hpp"
#include "rendering/imagen/tipografia.hpp"
#include "support/temporal.hpp"

using namespace imagen;

namespace {

const std::filesystem::path REFS = std::filesystem::path(FONDALIA_FIXTURES) / "imagen";

double psnr(const Imagen& a, const Imagen& b) {
    EXPECT_EQ(a.ancho, b.ancho);
    EXPECT_EQ(a.alto, b.alto);
    EXPECT_EQ(a.modo, b.modo);
    if (a.px.size() != b.px.size()) return 0;
    double se = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) {
        const double d = double(a.px[i]) - double(b.px[i]);
        se += d * d;
    }
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (se / double(a.px.size())));
}

struct CasoReferencia {
    const char* archivo;
    std::function<Imagen(const Imagen&)> hacer;
};

}  // namespace

// Golden images made by tests/tools/referencias_imagen.py with the reference library.
TEST(ImagenReferencias, ResampleBlurAndMedianCutMatchTheReferenceAtFortyDecibels) {
    const Imagen entrada = leer(REFS / "entrada.png");
    ASSERT_EQ(entrada.modo, Modo::RGB);
    const CasoReferencia casos[] = {
        {"reducida_53x37.png", [](const Imagen& i) { return redimensionar(i, 53, 37); }},
        {"ampliada_403x297.png", [](const Imagen& i) { return redimensionar(i, 403, 297); }},
        {"desenfoque_2.png", [](const Imagen& i) { return desenfocar(i, 2); }},
        {"desenfoque_22.png", [](const Imagen& i) { return desenfocar(i, 22); }},
        {"desenfoque_58.png", [](const Imagen& i) { return desenfocar(i, 58); }},
        {"median_cut_16.png", [](const Imagen& i) { return cuantizar(i, 16); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.archivo);
        EXPECT_GE(psnr(c.hacer(entrada), leer(REFS / c.archivo)), 40.0);
    }
}

TEST(ImagenRemuestreo, CroppedRowsEqualTheFullResize) {
    const Imagen entrada = leer(REFS / "entrada.png");
    const Imagen completa = redimensionar(entrada, 300, 300);
    EXPECT_EQ(
        psnr(redimensionar_filas(entrada, 300, 300, 90, 210), region(completa, {0, 90, 300, 210})),
        99);
}

// The fused enlarge-and-blur moves the row blur before the vertical pass: it must match resizing
// then blurring up to rounding, including the crop's edges (enlargement, crop, equal width).
TEST(ImagenRemuestreo, EnlargeAndBlurMatchesResizeThenBlur) {
    const Imagen entrada = leer(REFS / "entrada.png");
    struct Caso {
        int ancho, alto, f0, f1;
        double radio;
    };
    for (const Caso c : {Caso{1280, 960, 0, 960, 40}, Caso{1280, 1280, 200, 1000, 58},
                         Caso{160, 480, 100, 300, 12}}) {
        Imagen esperada = redimensionar_filas(entrada, c.ancho, c.alto, c.f0, c.f1);
        desenfocar_en(esperada, c.radio);
        const Imagen r = redimensionar_desenfocado(entrada, c.ancho, c.alto, c.f0, c.f1, c.radio);
        EXPECT_GE(psnr(r, esperada), 50.0) << c.ancho << "x" << c.alto;
        int peor = 0;
        for (std::size_t i = 0; i < r.px.size() && i < esperada.px.size(); ++i)
            peor = std::max(peor, std::abs(r.px[i] - esperada.px[i]));
        EXPECT_LE(peor, 2) << c.ancho << "x" << c.alto;
    }
}

TEST(ImagenRuido, InPlaceGrainEqualsAddingTheNoiseImage) {
    Imagen img = leer(REFS / "entrada.png");
    const Imagen esperada = sumar(img, ruido_gaussiano(img.ancho, img.alto, 5, 77), 1.0, -128);
    granular_en(img, 5, 77);
    EXPECT_EQ(psnr(img, esperada), 99);
}

TEST(ImagenDesenfoque, MaskBlurOfAShapeEqualsTheWholeImageBlur) {
    Imagen m = nueva(400, 300, Modo::L);
    rectangulo(m, 150, 120, 200, 160, gris(190));
    const Imagen completa = desenfocar(m, 12);
    desenfocar_mascara(m, 12);
    EXPECT_EQ(psnr(m, completa), 99);
    // A flat image stays flat at a radius far larger than itself.
    const Imagen plana = nueva(50, 40, Modo::RGB, rgb(90, 30, 200));
    EXPECT_EQ(psnr(desenfocar(plana, 240), plana), 99);
}

TEST(ImagenCuantizar, CountsCoverEveryPixelAndFlatImagesGiveOneColour) {
    const auto paleta = median_cut(leer(REFS / "entrada.png"), 16);
    EXPECT_LE(paleta.size(), 16u);
    long long total = 0;
    for (const auto& c : paleta) total += c.cuenta;
    EXPECT_EQ(total, 160 * 120);
    const auto una = median_cut(nueva(72, 72, Modo::RGB, gris(128)), 16);
    ASSERT_EQ(una.size(), 1u);
    EXPECT_EQ(una[0].color, gris(128));
    EXPECT_EQ(una[0].cuenta, 72 * 72);
}

TEST(ImagenCodecs, JpegAndPngRoundTrip) {
    const Imagen entrada = leer(REFS / "entrada.png");
    EXPECT_EQ(psnr(decodificar(codificar_png(entrada)), entrada), 99);
    const Imagen rgba = convertir(entrada, Modo::RGBA);
    EXPECT_EQ(psnr(decodificar(codificar_png(rgba)), rgba), 99);
    // Quality 96 without chroma subsampling keeps the picture close.
    EXPECT_GE(psnr(decodificar(codificar_jpeg(entrada, 96)), entrada), 36.0);
    const Imagen g = convertir(entrada, Modo::L);
    EXPECT_EQ(decodificar(codificar_jpeg(g, 90)).modo, Modo::L);
}

TEST(ImagenCodecs, JpegIsWrittenWithoutChromaSubsampling) {
    const std::string j = codificar_jpeg(nueva(32, 16, Modo::RGB, rgb(10, 200, 30)), 96);
    // Start-of-frame: every component's sampling byte is 0x11.
    const auto sof = j.find("\xFF\xC0", 0, 2);
    ASSERT_NE(sof, std::string::npos);
    const int componentes = static_cast<unsigned char>(j[sof + 9]);
    ASSERT_EQ(componentes, 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(static_cast<unsigned char>(j[sof + 11 + 3 * c]), 0x11);
}

// Pixel buffers from a few megabytes up live in separate storage: crossing that size while
// growing, copying, moving or shrinking must keep every byte and give memory back to where it
// came from (a mismatch crashes or leaks under the sanitizers).
TEST(ImagenPixeles, BuffersKeepTheirBytesAcrossTheLargeBufferSize) {
    const std::size_t grande = BUFFER_GRANDE + 12345, chico = 1000;
    auto patron = [](std::size_t i) { return static_cast<std::uint8_t>(i * 131 + (i >> 9)); };
    auto tiene_patron = [&](const Pixeles& p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != patron(i)) return false;
        return true;
    };
    Pixeles p(chico);
    for (std::size_t i = 0; i < chico; ++i) p[i] = patron(i);
    p.resize(grande);  // small to large: the bytes move over
    for (std::size_t i = chico; i < grande; ++i) p[i] = patron(i);
    ASSERT_TRUE(tiene_patron(p, grande));
    Pixeles copia = p;
    EXPECT_TRUE(tiene_patron(copia, grande));
    Pixeles movida = std::move(copia);
    EXPECT_TRUE(tiene_patron(movida, grande));
    movida.resize(chico);
    movida.shrink_to_fit();  // large to small
    EXPECT_TRUE(tiene_patron(movida, chico));
    Pixeles asignada(chico);
    asignada = p;
    EXPECT_TRUE(tiene_patron(asignada, grande));
    p = movida;
    EXPECT_TRUE(tiene_patron(p, chico));
}

// The encoder keeps a large image's coefficients in storage of its own: every block row must
// come back where it was, for colour and grey, above and below that storage's size.
TEST(ImagenCodecs, LargeImagesRoundTripThroughJpeg) {
    for (const auto& [ancho, alto, modo] :
         {std::tuple{1600, 900, Modo::RGB}, std::tuple{1200, 1100, Modo::L},
          std::tuple{300, 200, Modo::RGB}}) {
        Imagen img = nueva(ancho, alto, modo);
        // Smooth gradients with a block pattern that differs on every row of blocks.
        for (int y = 0; y < alto; ++y)
            for (int x = 0; x < ancho; ++x)
                for (int c = 0; c < img.canales(); ++c)
                    img.en(x, y)[c] = static_cast<std::uint8_t>(
                        (x * (c + 1) / 7 + y / 5 + ((x / 8 + y / 8) % 5) * 20) & 255);
        EXPECT_GE(psnr(decodificar(codificar_jpeg(img, 96)), img), 36.0)
            << ancho << "x" << alto << " " << img.canales();
    }
}

// Saving an image that is no longer needed streams it: the Huffman tables come from a first
// compression that keeps one row of coefficients, and the encoded rows' memory goes back while
// the second writes. The file must still be exactly the one libjpeg makes alone from the whole
// image: colour and grey, sizes that are and are not whole blocks, images smaller than a block
// and images large enough for large-buffer storage, and other qualities.
TEST(ImagenCodecs, SavingAnImageGivenAwayWritesTheSameBytes) {
    prueba::CarpetaTemporal tmp;
    for (const auto& [ancho, alto, modo, calidad] :
         {std::tuple{1500, 1100, Modo::RGB, 96}, std::tuple{1203, 997, Modo::RGB, 96},
          std::tuple{2560, 1600, Modo::RGB, 96}, std::tuple{1501, 803, Modo::L, 96},
          std::tuple{37, 5, Modo::RGB, 96}, std::tuple{1, 1, Modo::L, 96},
          std::tuple{640, 480, Modo::RGB, 75}, std::tuple{333, 222, Modo::RGB, 100}}) {
        Imagen img = convertir(ruido_gaussiano(ancho, alto, 40, 9), modo);
        for (int y = 0; y < img.alto; ++y) img.en(y % img.ancho, y)[y % img.canales()] = 255;
        const std::string esperado = codificar_jpeg(img, calidad);
        guardar_jpeg(std::move(img), tmp.ruta() / "a.jpg", calidad);
        EXPECT_TRUE(img.px.empty());
        std::ifstream f(tmp.ruta() / "a.jpg", std::ios::binary);
        const std::string escrito((std::istreambuf_iterator<char>(f)),
                                  std::istreambuf_iterator<char>());
        EXPECT_TRUE(escrito == esperado)
            << ancho << "x" << alto << " " << static_cast<int>(modo) << " q" << calidad << ": "
            << escrito.size() << " vs " << esperado.size() << " bytes";
    }
}

TEST(ImagenCodecs, RejectsGarbageTruncatedAndHugeImages) {
    EXPECT_THROW(decodificar("not an image"), ErrorImagen);
    const std::string png = codificar_png(nueva(8, 8, Modo::RGB));
    EXPECT_THROW(decodificar(png.substr(0, 20)), ErrorImagen);
    // A header claiming 60000 x 60000 pixels is refused before any pixel memory is taken.
    std::string grande = codificar_jpeg(nueva(8, 8, Modo::RGB), 90);
    const auto sof = grande.find("\xFF\xC0", 0, 2);
    const unsigned char dim[4] = {0xEA, 0x60, 0xEA, 0x60};
    grande.replace(sof + 5, 4, reinterpret_cast<const char*>(dim), 4);
    try {
        decodificar(grande);
        FAIL() << "huge image accepted";
    } catch (const ErrorImagen& e) {
        EXPECT_NE(std::string(e.what()).find("demasiado grande"), std::string::npos) << e.what();
    }
    EXPECT_THROW(leer("/no/such/cover.jpg"), ErrorImagen);
}

TEST(ImagenDibujo, EndCoordinatesAreInclusive) {
    Imagen img = nueva(20, 20, Modo::L);
    rectangulo(img, 2, 3, 5, 5, gris(255));
    EXPECT_EQ(caja_no_nula(img).x0, 2);
    EXPECT_EQ(caja_no_nula(img).x1, 6);
    EXPECT_EQ(caja_no_nula(img).y1, 6);
    EXPECT_DOUBLE_EQ(media(img) * 400, 4 * 3 * 255);

    Imagen e = nueva(20, 20, Modo::L);
    elipse(e, 0, 0, 9, 9, gris(255));
    const Caja c = caja_no_nula(e);
    EXPECT_EQ(c.x0, 0);
    EXPECT_EQ(c.x1, 10);
    EXPECT_EQ(c.y1, 10);

    Imagen l = nueva(20, 20, Modo::L);
    linea(l, 1, 10, 18, 10, gris(255), 5);
    const Caja cl = caja_no_nula(l);
    EXPECT_EQ(cl.x0, 1);
    EXPECT_EQ(cl.x1, 19);
    EXPECT_EQ(cl.alto(), 5);
}

TEST(ImagenDibujo, PieSliceCoversItsQuarterOnly) {
    Imagen img = nueva(41, 41, Modo::L);
    sector(img, 0, 0, 40, 40, 0, 90, gris(255));  // clockwise from 3 o'clock: lower right
    EXPECT_EQ(img.en(30, 30)[0], 255);
    EXPECT_EQ(img.en(10, 30)[0], 0);
    EXPECT_EQ(img.en(30, 10)[0], 0);
    Imagen p = nueva(10, 10, Modo::L);
    poligono(p, {{1, 1}, {8, 1}, {8, 8}}, gris(255));
    EXPECT_EQ(p.en(7, 3)[0], 255);
    EXPECT_EQ(p.en(2, 7)[0], 0);
}

// The same shapes drawn by Pillow (tests/tools/referencias_imagen.py): fractional boxes cut to
// whole pixels, joined and pointed polygon corners, small and large corner radii, pixel for pixel.
TEST(ImagenDibujo, ShapesKeepPillowsPixels) {
    Imagen img = nueva(96, 64, Modo::L);
    elipse(img, 3.7, 2.2, 30.9, 20.6, gris(200));
    elipse(img, 34, 3, 36, 9, gris(180));
    rectangulo_redondeado(img, 40, 2, 60, 14, 1, gris(160));
    rectangulo_redondeado(img, 64, 2, 90, 20, 5, gris(140));
    rectangulo_redondeado(img, 4, 24, 20, 30, 2, gris(120));
    poligono(img, {{30.6, 24.2}, {50.2, 30.9}, {33.1, 44.8}}, gris(100));
    poligono(img, {{55, 25}, {90, 28}, {70, 35}, {88, 58}, {58, 50}}, gris(220));
    poligono(img, {{8.9, 40.3}, {24.4, 43.7}, {24.4, 50.1}, {8.9, 47.6}}, gris(240));
    const Imagen esperada = leer(REFS / "formas.png");
    ASSERT_EQ(esperada.ancho, img.ancho);
    int distintos = 0;
    for (int y = 0; y < img.alto; ++y)
        for (int x = 0; x < img.ancho; ++x)
            if (img.en(x, y)[0] != esperada.en(x, y)[0]) {
                if (++distintos <= 8)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << int(img.en(x, y)[0])
                                  << " instead of " << int(esperada.en(x, y)[0]);
            }
    EXPECT_EQ(distintos, 0);
}

TEST(ImagenPixeles, BlendCompositeNoiseAndSum) {
    Imagen a = nueva(4, 1, Modo::RGB, rgb(200, 100, 0));
    mezclar_color(a, rgb(6, 7, 10), 0.72);
    EXPECT_EQ(a.en(0, 0)[0], 60);  // 200 + 0.72 * (6 - 200) = 60.32, truncated
    EXPECT_EQ(a.en(0, 0)[2], 7);

    const Imagen blanco = nueva(2, 1, Modo::RGB, gris(255)),
                 negro = nueva(2, 1, Modo::RGB, gris(0));
    const Imagen m = nueva(2, 1, Modo::L, gris(128));
    EXPECT_EQ(componer(blanco, negro, m).en(0, 0)[0], 128);

    const Imagen ruido = ruido_gaussiano(512, 512, 5, 3);
    double s = 0, s2 = 0;
    for (auto v : ruido.px) s += v, s2 += double(v) * v;
    const double n = double(ruido.px.size()), mu = s / n;
    EXPECT_NEAR(mu, 128, 0.05);
    EXPECT_NEAR(std::sqrt(s2 / n - mu * mu), 5, 0.1);
    EXPECT_EQ(ruido.px, ruido_gaussiano(512, 512, 5, 3).px);

    const Imagen base = nueva(1, 1, Modo::RGB, rgb(250, 3, 100));
    const Imagen g = nueva(1, 1, Modo::L, gris(140));
    const Imagen suma = sumar(base, g, 1.0, -128);
    EXPECT_EQ(suma.en(0, 0)[0], 255);
    EXPECT_EQ(suma.en(0, 0)[1], 15);
    EXPECT_EQ(suma.en(0, 0)[2], 112);

    EXPECT_EQ(convertir(nueva(1, 1, Modo::RGB, rgb(255, 0, 0)), Modo::L).px[0], 76);
}

TEST(ImagenTexto, AdvancesInkAndTopOfLine) {
    const char* ruta = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(ruta)) GTEST_SKIP() << "DejaVu Sans not installed";
    const Fuente f = Fuente::cargar(ruta, 40);
    EXPECT_GT(f.avance("W"), 30);
    EXPECT_DOUBLE_EQ(f.avance(""), 0);
    // Kerning makes the pair narrower than its letters alone.
    EXPECT_LT(f.avance("AV"), f.avance("A") + f.avance("V"));
    const Caja c = f.caja_tinta("H");
    // A capital's ink starts below the ascender line and ends on the baseline.
    EXPECT_GT(c.y0, 0);
    EXPECT_NEAR(c.y1, f.ascendente(), 1);
    Imagen capa = nueva(200, 80, Modo::RGBA);
    f.dibujar(capa, 10, 5, "Hola", rgb(255, 255, 255, 120));
    const Caja tinta = caja_no_nula(capa);
    EXPECT_NEAR(tinta.y0, 5 + c.y0, 1);
    EXPECT_GE(tinta.x0, 10);
    int maximo = 0;
    for (std::size_t i = 3; i < capa.px.size(); i += 4) maximo = std::max<int>(maximo, capa.px[i]);
    EXPECT_EQ(maximo, 120);
    EXPECT_THROW(Fuente::cargar("/no/such/font.ttf", 20), ErrorFuente);
}

// A write that fails says why, in the system's words: a full disk and a missing or read-only
// place must not look alike.
TEST(ImagenEscritura, AFailedWriteCarriesTheSystemsReason) {
    prueba::CarpetaTemporal tmp;
    const imagen::Imagen img = imagen::nueva(64, 64, imagen::Modo::RGB, imagen::rgb(10, 20, 30));
    // Grain does not compress: hundreds of kilobytes, so the disk fills while encoding.
    const imagen::Imagen grano =
        imagen::convertir(imagen::ruido_gaussiano(600, 600, 60, 1), imagen::Modo::RGB);
    const std::tuple<const imagen::Imagen*, std::filesystem::path, std::string> casos[] = {
        {&img, "/dev/full", std::generic_category().message(ENOSPC)},
        {&grano, "/dev/full", std::generic_category().message(ENOSPC)},
        {&img, tmp.ruta() / "no-existe" / "x.jpg", std::generic_category().message(ENOENT)},
    };
    for (const auto& [cual, ruta, motivo] : casos) {
        try {
            imagen::guardar_jpeg(*cual, ruta);
            ADD_FAILURE() << ruta << " did not fail";
        } catch (const imagen::ErrorImagen& e) {
            EXPECT_NE(std::string(e.what()).find(motivo), std::string::npos) << e.what();
        }
    }
}
