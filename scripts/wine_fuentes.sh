#!/usr/bin/env bash
# Puts into a Wine prefix's fonts folder, under the Windows file names the typeface sets open,
# the font files the Linux build uses in their place (Wine brings no Windows fonts). Used by the
# checks that draw under Wine: the tests, the end-to-end passes, the cross-system comparison.
#
#   scripts/wine_fuentes.sh WINEPREFIX
set -euo pipefail
FUENTES="$1/drive_c/windows/Fonts"
mkdir -p "$FUENTES"
OPEN=/usr/share/fonts/truetype/open-sans
NOTO=/usr/share/fonts/truetype/noto
SLAB=/usr/share/fonts/opentype/roboto/slab
DEJAVU=/usr/share/fonts/truetype/dejavu
CJK=/usr/share/fonts/opentype/noto
while read -r windows linux; do
  [ -f "$linux" ] && cp -f "$linux" "$FUENTES/$windows"
done <<FIN
segoeuil.ttf $OPEN/OpenSans-Light.ttf
segoeui.ttf $OPEN/OpenSans-Regular.ttf
seguisb.ttf $OPEN/OpenSans-Semibold.ttf
segoeuib.ttf $OPEN/OpenSans-Bold.ttf
georgiai.ttf $NOTO/NotoSerif-Italic.ttf
impact.ttf $NOTO/NotoSans-ExtraCondensedBlack.ttf
framdit.ttf $NOTO/NotoSans-SemiCondensedMediumItalic.ttf
framdcn.ttf $NOTO/NotoSans-CondensedMedium.ttf
ROCK.TTF $SLAB/RobotoSlab-Regular.otf
ROCKB.TTF $SLAB/RobotoSlab-Bold.otf
ROCKI.TTF $DEJAVU/DejaVuSerif-Italic.ttf
seguisym.ttf $DEJAVU/DejaVuSans.ttf
YuGothL.ttc $CJK/NotoSansCJK-Regular.ttc
YuGothR.ttc $CJK/NotoSansCJK-Regular.ttc
YuGothM.ttc $CJK/NotoSansCJK-Regular.ttc
YuGothB.ttc $CJK/NotoSansCJK-Bold.ttc
msyhl.ttc $CJK/NotoSansCJK-Regular.ttc
msyh.ttc $CJK/NotoSansCJK-Regular.ttc
msyhbd.ttc $CJK/NotoSansCJK-Bold.ttc
msjhl.ttc $CJK/NotoSansCJK-Regular.ttc
msjh.ttc $CJK/NotoSansCJK-Regular.ttc
msjhbd.ttc $CJK/NotoSansCJK-Bold.ttc
malgunsl.ttf $CJK/NotoSansCJK-Regular.ttc
malgun.ttf $CJK/NotoSansCJK-Regular.ttc
malgunbd.ttf $CJK/NotoSansCJK-Bold.ttc
FIN
