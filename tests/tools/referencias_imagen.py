#!/usr/bin/python3
"""Makes the reference images that the image-library tests compare against.

Uses Debian's python3-pil, whose resampling, blur and quantisation semantics our wallpapers
follow. Writes a small deterministic input and, for it, the golden outputs:
Lanczos reduction and enlargement, Gaussian blurs of radius 2, 22 and 58, and a 16-colour
median cut (as an RGB image); and a grey picture of filled shapes (ellipses, rounded rectangles,
convex and concave polygons on fractional coordinates) whose pixels our drawing keeps. Run from
anywhere:

    /usr/bin/python3 tests/tools/referencias_imagen.py tests/fixtures/imagen
"""
import random
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter


def entrada():
    """A 160x120 picture with gradients, hard edges, soft blobs and fine detail."""
    azar = random.Random(11)
    img = Image.new("RGB", (160, 120))
    px = img.load()
    for y in range(120):
        for x in range(160):
            px[x, y] = (x * 255 // 159, y * 255 // 119, (x + y) * 255 // 278)
    d = ImageDraw.Draw(img)
    for _ in range(14):
        x, y, r = azar.randrange(160), azar.randrange(120), azar.randrange(6, 40)
        d.ellipse((x - r, y - r, x + r, y + r),
                  fill=(azar.randrange(256), azar.randrange(256), azar.randrange(256)))
    d.rectangle((10, 80, 60, 110), fill=(250, 250, 240))
    for i in range(0, 160, 4):
        d.line((i, 0, i, 12), fill=(0, 0, 0))
    return img


def formas():
    """Filled shapes in the order the drawing test draws them, each in its own grey."""
    img = Image.new("L", (96, 64))
    d = ImageDraw.Draw(img)
    d.ellipse((3.7, 2.2, 30.9, 20.6), fill=200)
    d.ellipse((34, 3, 36, 9), fill=180)
    d.rounded_rectangle((40, 2, 60, 14), radius=1, fill=160)
    d.rounded_rectangle((64, 2, 90, 20), radius=5, fill=140)
    d.rounded_rectangle((4, 24, 20, 30), radius=2, fill=120)
    d.polygon([(30.6, 24.2), (50.2, 30.9), (33.1, 44.8)], fill=100)
    d.polygon([(55, 25), (90, 28), (70, 35), (88, 58), (58, 50)], fill=220)
    d.polygon([(8.9, 40.3), (24.4, 43.7), (24.4, 50.1), (8.9, 47.6)], fill=240)
    return img


def main(carpeta):
    out = Path(carpeta)
    out.mkdir(parents=True, exist_ok=True)
    img = entrada()
    img.save(out / "entrada.png")
    img.resize((53, 37), Image.LANCZOS).save(out / "reducida_53x37.png")
    img.resize((403, 297), Image.LANCZOS).save(out / "ampliada_403x297.png")
    for r in (2, 22, 58):
        img.filter(ImageFilter.GaussianBlur(r)).save(out / f"desenfoque_{r}.png")
    img.quantize(16, method=Image.MEDIANCUT).convert("RGB").save(out / "median_cut_16.png")
    formas().save(out / "formas.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/imagen")
