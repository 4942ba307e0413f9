; The Windows installer: per user (no administrator rights), into the user's programs folder,
; with a Start-menu link, an entry in the installed-programs list and an uninstaller that first
; turns the engine off (fondalia.exe --desinstalar: task and links removed, the desktop given
; back) and then removes the files. Built by scripts/windows_paquetes.sh:
;
;   makensis -DVERSION=<x.y> -DCARPETA=<the Fondalia folder> -DSALIDA=<setup.exe> fondalia.nsi
; 64-bit like the program it installs (which runs on nothing else): the 32-bit stub would also
; need a 32-bit layer that 64-bit-only systems may lack.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is required"
!endif
!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fondalia"

Name "Fondalia"
OutFile "${SALIDA}"
InstallDir "$LOCALAPPDATA\Programs\Fondalia"
InstallDirRegKey HKCU "${CLAVE_DESINSTALAR}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
!ifdef ICONO
  Icon "${ICONO}"
  UninstallIcon "${ICONO}"
!endif

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Fondalia"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${CARPETA}\*.*"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateShortcut "$SMPROGRAMS\Fondalia.lnk" "$INSTDIR\fondalia.exe" "" "$INSTDIR\fondalia.exe" 0
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayName" "Fondalia"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "Publisher" "Fondalia"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\fondalia.exe"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoRepair" 1
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "EstimatedSize" ${TAMANO_KB}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The engine first: the scheduled task, the links and the wallpaper, while the program is
  ; still there to undo them.
  IfFileExists "$INSTDIR\fondalia.exe" 0 +2
    ExecWait '"$INSTDIR\fondalia.exe" --desinstalar'
  Delete "$SMPROGRAMS\Fondalia.lnk"
  Delete "$SMSTARTUP\Fondalia.lnk"
  ; Only what the installer put there: a folder chosen by the user may hold other files (a
  ; portable configuration, say), and those stay.
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\aplicar_presentacion.ps1"
  Delete "$INSTDIR\icono.ico"
  RMDir /r "$INSTDIR\idiomas"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLAVE_DESINSTALAR}"
SectionEnd
