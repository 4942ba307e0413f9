#!/usr/bin/python3
"""Makes the table of text pairs and their similarity ratios that `texto::ratio` is pinned to.

The reference is Python's difflib: SequenceMatcher(None, a, b).ratio(), with its automatic
junk rule (a text b of 200 or more characters drops its popular characters from the match
search, and the longest match is then extended across them). Texts are compared code point
by code point. Run from anywhere:

    /usr/bin/python3 tests/tools/referencias_ratio.py > tests/foundation/ratios_difflib.json
"""
import json
import random
import sys
from difflib import SequenceMatcher


def pares():
    azar = random.Random(2026)
    titulo = ("The Songs of Distant Earth and the Long Goodbye to the Stars of the Southern "
              "Hemisphere, Recorded Live at the Old Opera House on a Rainy Night in November "
              "with the Full Orchestra, the Choir of the Cathedral, Guest Soloists from Across "
              "the Continent and a Bonus Disc of Rehearsals, Demos and Alternate Takes from "
              "the Original Sessions")
    normal = "".join(c for c in titulo.lower() if c.isalnum())
    yield "korn", "kon"
    yield "abcd", "bcda"
    yield "tide", "diet"
    yield "diet", "tide"
    yield "ab", "axba"
    yield "abc", "xyz"
    yield "", ""
    yield "abc", ""
    yield "", "abc"
    yield "sigurros", "sigurros"
    yield "a", "a" * 200
    yield "a" * 200, "a"
    yield "xyz", "xyz" + "a" * 197
    yield "aaa", "a" * 199
    yield "a" * 199, "a" * 199
    yield "a" * 200, "a" * 200
    yield "ab" * 120, "ab" * 120
    yield "ab" * 120, "ba" * 120
    yield "abc" * 70, "cab" * 80
    yield titulo, titulo
    yield normal, normal
    yield normal, normal.replace("orchestra", "orquesta")
    yield normal[:40], normal
    yield normal, normal[:40]
    yield titulo.lower(), titulo
    yield "ñandú " * 40, "ñandu " * 40
    yield "きのこ帝国" * 45, "ゆらゆら帝国" * 40
    yield "x" + "e" * 150 + "y" + "e" * 150 + "z", "z" + "e" * 151 + "y" + "e" * 149 + "x"
    # Small alphabets: many ties, popular characters, blocks broken by them.
    for alfabeto, la, lb in [("ab", 30, 30), ("abc", 120, 190), ("abcdefgh", 150, 199), ("ab", 250, 230), ("abc", 210, 260),
                             ("abcd", 300, 300), ("ab ", 180, 400), ("ae io", 260, 205),
                             ("ñéa", 220, 240), ("abcdefghij", 350, 346)]:
        for _ in range(2):
            a = "".join(azar.choice(alfabeto) for _ in range(la))
            b = "".join(azar.choice(alfabeto) for _ in range(lb))
            yield a, b
    # A long text against itself with a few characters changed.
    for cambios in (1, 5, 30):
        b = list(normal)
        for _ in range(cambios):
            b[azar.randrange(len(b))] = azar.choice("xyz0")
        yield normal, "".join(b)


def main():
    tabla = [{"a": a, "b": b, "razon": SequenceMatcher(None, a, b).ratio()} for a, b in pares()]
    json.dump(tabla, sys.stdout, ensure_ascii=False, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
