#!/usr/bin/env bash
# The installer's round trip under Wine, as a user without administrator rights: a silent install
# of build-windows/Fondalia-<version>-setup.exe into the user's programs folder (Start-menu link,
# installed-programs entry), a pass of the installed program against the sample world, the engine
# turned on twice (the players' listener at log-on in the Run key, once), then the silent removal
# (fondalia.exe --desinstalar first, then the files, the link, the entry and the Run value).
#
#   scripts/windows_instalador.sh [windows build folder] [linux bin folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR=$(readlink -f "${1:-build-windows}")
LINUX_BIN=$(readlink -f "${2:-build/bin}")
INSTALADOR=$(find "$CONSTRUIR" -maxdepth 1 -name 'Fondalia-*-setup.exe' | head -1)
[ -n "$INSTALADOR" ] || { echo "windows_instalador: falta el instalador (scripts/windows_paquetes.sh)" >&2; exit 1; }
. scripts/wine_comun.sh
unset DISPLAY WAYLAND_DISPLAY
preparar_wine
arrancar_mundo "$LINUX_BIN"

CLAVE='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fondalia'
LOCAL="$USUARIO/AppData/Local"
INSTALADO="$LOCAL/Programs/Fondalia"
MENU="$ROAMING/Microsoft/Windows/Start Menu/Programs/Fondalia.lnk"

(cd "$TMP" && timeout 300 "$WINE" "$INSTALADOR" /S) || falla "la instalacion silenciosa termino con error"
[ -f "$INSTALADO/fondalia.exe" ] || falla "no hay fondalia.exe en $INSTALADO"
[ -f "$INSTALADO/desinstalar.exe" ] || falla "no hay desinstalador"
[ -f "$MENU" ] || falla "no hay enlace en el menu Inicio"
"$WINE" reg query "$CLAVE" /v DisplayVersion 2>/dev/null | grep -q REG_SZ ||
  falla "no aparece en la lista de programas instalados"
bien "instalado en $(basename "$LOCAL")\\Programs\\Fondalia, con enlace y entrada en Programas"

config rotacion_interrumpida '[]'
(cd "$TMP" && timeout 600 "$WINE" "$INSTALADO/fondalia.exe" --una-vez) >"$TMP/pasada.txt" 2>&1 ||
  falla "la pasada del programa instalado: $(cat "$TMP/pasada.txt")"
[ -n "$(find "$FOTOS/Fondalia/sonando" -name '*.jpg' 2>/dev/null | head -1)" ] ||
  falla "el programa instalado no hizo el fondo"
bien "el programa instalado hace el fondo de lo que suena"

# Turning the engine on from the installed program (what the window's Activar does): beside the
# task, the players' listener starts at log-on from the user's Run key, with the installed
# program's path in quotes. Installing twice leaves one entry.
RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
ORDEN="\"$("$WINE" winepath -w "$INSTALADO/fondalia.exe" 2>/dev/null | tr -d '\r')\" --escuchar"
for vez in 1 2; do
  (cd "$TMP" && timeout 600 "$WINE" "$INSTALADO/fondalia.exe" --instalar) >"$TMP/instalar.txt" 2>&1 ||
    falla "--instalar ($vez) del programa instalado: $(cat "$TMP/instalar.txt")"
done
run=$("$WINE" reg query "$RUN" 2>/dev/null | tr -d '\r')
escucha=$(awk '$1 == "Fondalia" && $2 == "REG_SZ" { sub(/^[ \t]*Fondalia[ \t]+REG_SZ[ \t]+/, ""); print }' <<<"$run")
[ "$escucha" = "$ORDEN" ] || falla "la escucha al iniciar sesion no es $ORDEN: $run"
[ "$(grep -c -- '--escuchar' <<<"$run")" = 1 ] || falla "dos --instalar dejan mas de una entrada: $run"
bien "--instalar dos veces: una escucha al iniciar sesion, $escucha"

# The uninstaller copies itself away and runs from there: wait for it.
(cd "$TMP" && timeout 300 "$WINE" "$INSTALADO/desinstalar.exe" /S) || falla "la desinstalacion termino con error"
for _ in $(seq 1 60); do [ -e "$INSTALADO/fondalia.exe" ] || break; sleep 1; done
[ ! -e "$INSTALADO/fondalia.exe" ] || falla "la desinstalacion dejo los archivos"
[ ! -f "$MENU" ] || falla "la desinstalacion dejo el enlace del menu Inicio"
! "$WINE" reg query "$CLAVE" >/dev/null 2>&1 || falla "la desinstalacion dejo la entrada en Programas"
grep -q "desinstalado" "$DATOS/now_playing.log" || falla "la desinstalacion no apago el motor (--desinstalar)"
! "$WINE" reg query "$RUN" /v Fondalia >/dev/null 2>&1 ||
  falla "la desinstalacion dejo la escucha al iniciar sesion"
bien "desinstalado: motor apagado, escucha al iniciar sesion, archivos, enlace y entrada quitados"
