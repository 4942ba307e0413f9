#!/usr/bin/python3
"""Makes the reference drawings of the application logo that the icon tests compare against.

Draws the logo with Debian's python3-pil, whose drawing, resampling and blur semantics the
logo follows: a dark rounded square with a 4-times supersampled gradient, a grid of rounded
tiles in the dimmed accent colours, and a violet highlighted tile with a white eighth note.
The hand-set small sizes put their tiles on whole pixels; other sizes below 40 px resize the
nearest hand-set one; from 40 px up the whole logo is drawn at four times and reduced.
Run from anywhere:

    /usr/bin/python3 tests/tools/referencias_icono.py tests/fixtures/icono
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter

Z = 4
FONDO_A = (32, 32, 42)
FONDO_B = (14, 14, 18)
TINTA = (240, 240, 248)
ACENTOS = [(124, 127, 212), (96, 148, 214), (96, 182, 190), (104, 176, 136), (154, 182, 112),
           (210, 170, 104), (214, 138, 92), (204, 104, 100), (206, 122, 170), (176, 178, 190)]
PALETA = [tuple(int(c * 0.92) for c in rgb) for rgb in ACENTOS]
ORDEN = [1, 2, 4, 0, 3, 6, 9, 8, 5, 7, 1, 3, 2, 9, 6, 0]
# side: (n, margin, tile, gap, radius)
CHICOS = {16: (3, 1, 4, 1, 0), 20: (3, 2, 5, 1, 0), 24: (4, 2, 4, 1, 0), 32: (4, 3, 6, 1, 1)}
TAMANOS = (16, 18, 20, 24, 28, 32, 48, 64, 128)


def fondo(s):
    degradado = Image.new("RGB", (s, s))
    d = ImageDraw.Draw(degradado)
    for y in range(s):
        f = y / (s - 1) if s > 1 else 0
        d.line((0, y, s - 1, y), fill=tuple(int(a + (b - a) * f) for a, b in zip(FONDO_A, FONDO_B)))
    mascara = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mascara).rounded_rectangle((0, 0, s - 1, s - 1), radius=int(s * 0.22), fill=255)
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    img.paste(degradado, (0, 0), mascara)
    return img


def nota(d, x0, y0, a, h):
    dd, cx, cy = 0.34 * a, x0 + 0.36 * a, y0 + 0.7 * h
    d.ellipse((cx - dd / 2, cy - 0.42 * dd, cx + dd / 2, cy + 0.42 * dd), fill=TINTA)
    w = max(1, 0.075 * a)
    izq, der = cx + dd / 2 - w, cx + dd / 2
    d.rectangle((izq, y0 + 0.22 * h, der, cy), fill=TINTA)
    d.polygon([(izq, y0 + 0.22 * h), (x0 + 0.8 * a, y0 + 0.3 * h), (x0 + 0.8 * a, y0 + 0.46 * h),
               (izq, y0 + 0.38 * h)], fill=TINTA)


def bajo_destacado(n, fila, col):
    return fila >= n - 2 and col >= n - 2


def grande(lado):
    g = Z * lado
    img = fondo(g)
    d = ImageDraw.Draw(img)
    margen, p = 0.16 * g, 0.68 * g / 4
    t = p * 0.88
    for fila in range(4):
        for col in range(4):
            if bajo_destacado(4, fila, col):
                continue
            x, y = margen + col * p, margen + fila * p
            d.rounded_rectangle((x, y, x + t, y + t), radius=max(1, int(0.2 * t)),
                                fill=PALETA[ORDEN[fila * 4 + col]])
    h0, lh = margen + 2 * p - 0.1 * p, 2.2 * p
    rh = int(0.22 * lh)
    sombra = Image.new("RGBA", (g, g), (0, 0, 0, 0))
    dx, dy = 0.012 * g, 0.018 * g
    ImageDraw.Draw(sombra).rounded_rectangle((h0 + dx, h0 + dy, h0 + dx + lh, h0 + dy + lh),
                                             radius=rh, fill=(0, 0, 0, 190))
    img = Image.alpha_composite(img, sombra.filter(ImageFilter.GaussianBlur(0.022 * g)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((h0, h0, h0 + lh, h0 + lh), radius=rh, fill=PALETA[0])
    nota(d, h0, h0, lh, lh)
    return img.resize((lado, lado), Image.LANCZOS)


def chico(lado):
    n, m, t, hueco, r = CHICOS[lado]
    img = fondo(Z * lado).resize((lado, lado), Image.LANCZOS)
    d = ImageDraw.Draw(img)
    for fila in range(n):
        for col in range(n):
            if bajo_destacado(n, fila, col):
                continue
            x, y = m + col * (t + hueco), m + fila * (t + hueco)
            d.rounded_rectangle((x, y, x + t - 1, y + t - 1), radius=r,
                                fill=PALETA[ORDEN[fila * n + col]])
    h0, lh = m + (n - 2) * (t + hueco), 2 * t + hueco
    d.rounded_rectangle((h0, h0, h0 + lh - 1, h0 + lh - 1), radius=r + 1, fill=PALETA[0])
    capa = Image.new("RGBA", (Z * lh, Z * lh), (0, 0, 0, 0))
    nota(ImageDraw.Draw(capa), 0, 0, Z * lh, Z * lh)
    img.alpha_composite(capa.resize((lh, lh), Image.LANCZOS), (h0, h0))
    return img


def dibujar(lado):
    if lado >= 40:
        return grande(lado)
    if lado in CHICOS:
        return chico(lado)
    cercano = min(CHICOS, key=lambda c: (abs(c - lado), c))
    return chico(cercano).resize((lado, lado), Image.LANCZOS)


def main(carpeta):
    out = Path(carpeta)
    out.mkdir(parents=True, exist_ok=True)
    for lado in TAMANOS:
        dibujar(lado).save(out / f"icono_{lado}.png", optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/icono")
